/*
 * Picks this run's data folder and claims it for a caller that will write there. Both claims hand
 * the lock to the caller, who must keep it alive while using the folder; they differ in how long
 * they wait and how they report a refusal.
 */
#include "main/folder_claim.h"

#include "platform/report_error.h"

#include <cstdlib>

namespace quillmere {

DataFolder run_data_folder(const Options& options) {
  return choose_data_folder(options.pref_dir, system_folder_sources());
}

std::optional<platform::FolderLock> claim_for_command(const DataFolder& folder) {
  platform::FolderLock lock = claim_data_folder(folder.data_dir, command_wait);
  // Only held_elsewhere refuses the claim; a lock in any other state goes back to the caller.
  if (lock.state() != platform::LockState::held_elsewhere) return lock;
  report_error("Another copy of Quillmere is using " + folder.data_dir.string() +
                   ", so nothing was changed. Close it and try again.",
               false);
  return std::nullopt;
}

std::optional<platform::FolderLock> claim_for_window(const DataFolder& folder) {
  // Read once and forgotten, so that a later start of ours (a shortcut, an updater) does not wait.
  const bool relaunched = std::getenv(platform::relaunch_variable) != nullptr;
  ::unsetenv(platform::relaunch_variable);
  // A plain start does not wait, so a second copy is refused at once; a relaunched one allows up
  // to 8000 ms.
  platform::FolderLock lock =
      claim_data_folder(folder.data_dir, relaunched ? relaunch_wait : std::chrono::milliseconds(0));
  if (lock.state() != platform::LockState::held_elsewhere) return lock;
  report_error("Quillmere is already running (its data folder " + folder.data_dir.string() +
                   " is in use). Switch to its window, or close it before starting Quillmere again.",
               true);
  return std::nullopt;
}

}  // namespace quillmere
