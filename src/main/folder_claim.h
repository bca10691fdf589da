// Who may write the data folder: each mode that writes it claims it first (see claim_data_folder).
#pragma once

#include "main/options.h"
#include "platform/folder_lock.h"
#include "storage/data_folder.h"

#include <optional>

namespace quillmere {

// How long a command-line mode that writes waits for another copy to finish, and how long a copy
// this program started in its own place (the relaunch after an update) waits for the old one to exit.
inline constexpr std::chrono::milliseconds command_wait{3000};
inline constexpr std::chrono::milliseconds relaunch_wait{8000};

// The data folder of this run (--pref-dir, portable or per-user).
DataFolder run_data_folder(const Options& options);

// For a command-line mode that writes: the folder's lock, or nothing after saying that another copy
// is using the folder.
std::optional<platform::FolderLock> claim_for_command(const DataFolder& folder);

// For the window: the folder's lock, or nothing after telling the player (a message box too) that
// Quillmere is already running. A relaunched copy waits for the old one first.
std::optional<platform::FolderLock> claim_for_window(const DataFolder& folder);

}  // namespace quillmere
