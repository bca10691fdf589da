// The one-shot modes that move the player's files: battery save export and import, and the
// shortcut that starts the game directly.
#include "main/modes.h"

#include "base/file_io.h"
#include "main/folder_claim.h"
#include "platform/report_error.h"
#include "platform/shortcuts.h"
#include "rom/rom_check.h"
#include "storage/battery_path.h"
#include "storage/battery_transfer.h"
#include "storage/config.h"
#include "storage/settings_registry.h"

#include <cstdio>

namespace quillmere {

// Export runs before import, so when both paths are given the exported file holds the save as it
// was before the import. The first step that fails ends the run with 1 and the steps after it are
// skipped; a failed export therefore leaves the save unreplaced.
int run_save_transfer(const Options& options) {
  const DataFolder folder = run_data_folder(options);
  // The claim stays in scope until the return, so it spans the reading, the backup and the
  // replacing.
  const auto lock = claim_for_command(folder);
  if (!lock) return 1;
  Config config(folder);
  const std::filesystem::path rom =
      options.rom_path.empty() ? std::filesystem::path(read_setting(config, settings::rom_path)) : options.rom_path;
  // The save's path is derived from the verdict, so the ROM has to pass its check even for an
  // import.
  const RomVerdict verdict = check_rom(rom);
  if (!verdict.ok) {
    report_error(rom.empty() ? "No ROM is configured; choose it in the launcher first." : verdict.message, false);
    return 1;
  }
  const std::filesystem::path save_path = battery_save_path(config.data_dir(), verdict);

  if (!options.export_path.empty()) {
    const auto bytes = read_file(save_path);
    if (!bytes) {
      report_error("There is no save to export yet.", false);
      return 1;
    }
    if (!write_file_atomic(options.export_path, fit_battery_image(*bytes))) {
      report_error("Could not write " + options.export_path.string(), false);
      return 1;
    }
    std::printf("Exported %s -> %s\n", save_path.string().c_str(), options.export_path.string().c_str());
  }

  if (!options.import_path.empty()) {
    // The incoming file is judged before the backup step, so a rejected one neither makes a backup
    // nor touches the current save.
    const ImportResult result = import_battery_file(options.import_path);
    if (!result.ok) {
      report_error(result.error, false);
      return 1;
    }
    const std::filesystem::path backup =
        backup_battery_save(save_path, backups_folder(save_path), battery_backups_kept);
    // A save that is there is never replaced without its backup.
    std::error_code error;
    // With no save on disk an empty backup path is no obstacle, and a first import goes on to the
    // write.
    if (backup.empty() && std::filesystem::exists(save_path, error)) {
      report_error(backup_refused(backups_folder(save_path)), false);
      return 1;
    }
    if (!write_file_atomic(save_path, result.bytes)) {
      report_error("Could not write " + save_path.string(), false);
      return 1;
    }
    std::printf("Imported %s (%s) -> %s\n", options.import_path.string().c_str(), result.description.c_str(),
                save_path.string().c_str());
    if (!backup.empty()) std::printf("Previous save backed up to %s\n", backup.string().c_str());
    if (!result.note.empty()) std::printf("Note: %s\n", result.note.c_str());
  }
  return 0;
}

int run_shortcut_mode(const Options& options) {
  // Two copies making it at once would write the same launcher and icon files.
  std::optional<platform::FolderLock> lock;
  // Creating needs the claim. For a removal the left side of && is already false, so
  // claim_for_command is not called and lock stays empty.
  if (!options.remove_shortcut && !(lock = claim_for_command(run_data_folder(options)))) return 1;
  // Whatever is not exactly "desktop" selects the applications target, "Desktop" included.
  const ShortcutTarget target =
      options.shortcut_target == "desktop" ? ShortcutTarget::desktop : ShortcutTarget::applications;
  const ShortcutResult result = options.remove_shortcut ? remove_shortcut(target) : create_shortcut(target, false);
  std::printf("%s\n", result.message.c_str());
  return result.ok ? 0 : 1;
}

}  // namespace quillmere
