// Which folder holds the user's settings, saves and states: the folder given with --pref-dir, a
// "userdata" folder beside the executable when "portable.txt" is there, or the per-user folder.
#pragma once

#include "platform/folder_lock.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace quillmere {

struct DataFolder {
  std::filesystem::path data_dir;
  bool portable = false;
  std::filesystem::path program_dir;  // set only in portable mode
};

// What the system answers; tests substitute their own folders.
struct FolderSources {
  std::function<std::filesystem::path()> executable_dir;
  std::function<std::filesystem::path()> user_dir;
};

FolderSources system_folder_sources();

// Decides the data folder once per process. Prints a line to standard error when a portable
// folder is asked for but cannot be created. The chosen folder itself is created by the caller.
DataFolder choose_data_folder(const std::filesystem::path& pref_dir, const FolderSources& sources);

// Whether the claim also tidies the folder (a headless run touches nothing but its battery file).
enum class Tidy { leftovers, nothing };

// Makes this process the data folder's one writer (creating the folder first), waiting up to `wait`
// for another copy to let go; once it is ours, the temporary files a killed writer left are removed.
platform::FolderLock claim_data_folder(const std::filesystem::path& data_dir, std::chrono::milliseconds wait,
                                       Tidy tidy = Tidy::leftovers);

// Removes interrupted writes' temporary files from the folders the program writes user files into:
// the data folder, "saves", its backups and every state folder (also the ".tmp" files earlier
// versions used). Only the folder's writer may do this: another's write may be under way.
void remove_leftover_temp_files(const std::filesystem::path& data_dir);

}  // namespace quillmere
