/*
 * Picks the folder for the user's files, then lets one process claim it and clear out what
 * interrupted writes left. choose_data_folder tries its candidates in order, and a folder that
 * can't be created falls through to the next. claim_data_folder takes the lock first and tidies
 * only once it holds it.
 */
#include "storage/data_folder.h"

#include "base/file_io.h"
#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

namespace quillmere {

FolderSources system_folder_sources() {
  return {
      [] { return platform::executable_dir(); },
      [] { return platform::user_data_dir("Quillmere", "Quillmere"); },
  };
}

DataFolder choose_data_folder(const std::filesystem::path& pref_dir, const FolderSources& sources) {
  namespace fs = std::filesystem;
  // An explicit folder wins even over portable.txt, and program_dir stays empty.
  if (!pref_dir.empty()) return {pref_dir, false, {}};

  const fs::path program_dir = sources.executable_dir ? sources.executable_dir() : fs::path();
  std::error_code error;
  if (!program_dir.empty() && fs::is_regular_file(program_dir / "portable.txt", error)) {
    const fs::path candidate = program_dir / "userdata";
    fs::create_directories(candidate, error);
    // The folder's existence decides, because create_directories also returns false when the
    // folder was already there.
    if (fs::is_directory(candidate, error)) return {candidate, true, program_dir};
    std::fprintf(stderr, "%s: portable.txt found, but %s can't be created; using the user folder\n", "quillmere",
                 candidate.string().c_str());
  }

  const fs::path user_dir = sources.user_dir ? sources.user_dir() : fs::path();
  if (!user_dir.empty()) {
    fs::create_directories(user_dir, error);
    if (fs::is_directory(user_dir, error)) return {user_dir, false, {}};
  }
  // Last resort, when the user folder is unknown or can't be created: the current working
  // directory.
  return {".", false, {}};
}

namespace {

// Earlier versions wrote "<name>.tmp" beside settings, battery saves, backups and state files.
bool old_temp_name(const std::string& name) {
  if (!name.ends_with(".tmp")) return false;
  // "game.sav.tmp" is cut to "game.sav", whose extension is listed; "notes.txt.tmp" leaves ".txt"
  // and is kept.
  const std::filesystem::path written = name.substr(0, name.size() - 4);
  for (const char* extension : {".ini", ".sav", ".qmst", ".png", ".bak"})
    if (written.extension() == extension) return true;
  return false;
}

void remove_temp_files_in(const std::filesystem::path& folder) {
  remove_temp_files(folder);
  std::error_code error;
  // A missing folder yields the end iterator, so the loop body doesn't run.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // lstat doesn't follow links, so a symbolic link with a matching name is not a regular file
    // and stays.
    struct stat info {};
    if (old_temp_name(it->path().filename().string()) && ::lstat(it->path().c_str(), &info) == 0 &&
        S_ISREG(info.st_mode))
      ::unlink(it->path().c_str());
  }
}

}  // namespace

void remove_leftover_temp_files(const std::filesystem::path& data_dir) {
  remove_temp_files_in(data_dir);
  remove_temp_files_in(data_dir / "saves");
  remove_temp_files_in(data_dir / "saves" / "backups");
  std::error_code error;
  // Linked state folders are skipped, which keeps the removal from following them out of the data
  // folder.
  for (std::filesystem::directory_iterator it(data_dir / "states", error), end; !error && it != end;
       it.increment(error))
    if (!it->is_symlink(error) && it->is_directory(error)) remove_temp_files_in(it->path());
}

platform::FolderLock claim_data_folder(const std::filesystem::path& data_dir, std::chrono::milliseconds wait,
                                       Tidy tidy) {
  std::error_code error;
  std::filesystem::create_directories(data_dir, error);
  platform::FolderLock lock = platform::FolderLock::acquire(data_dir, wait);
  if (lock.held() && tidy == Tidy::leftovers) remove_leftover_temp_files(data_dir);
  return lock;
}

}  // namespace quillmere
