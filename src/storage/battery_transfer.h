// Battery saves brought in from other emulators and written out for them: recognising the layouts
// they use for the game's 8 KiB EEPROM, refusing what cannot be this game's save, raw exports, and
// the timestamped backups made before a save is replaced.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

inline constexpr std::size_t battery_image_size = 8192;
inline constexpr int battery_backups_kept = 10;
inline constexpr const char* game_title = "Lanternvale: Ember Chronicle";

struct ImportResult {
  bool ok = false;
  std::string error;                // why not, when not ok
  std::string description;          // what was recognised
  std::string note;                 // a warning that does not stop the import
  std::vector<std::uint8_t> bytes;  // the 8192-byte image when ok
};

// "8 KiB" for whole KiB from 1024 on, otherwise "1000 bytes".
std::string format_save_size(std::uint64_t bytes);

// Turns a file from another emulator into the game's battery image, or says why it cannot be one.
// The file name is used only for its extension.
ImportResult convert_battery_save(std::span<const std::uint8_t> file, const std::string& file_name);

// Reads a file picked for import and converts it. A file larger than any recognised layout is refused
// by its size before it is read; one that cannot be read gives "Could not read " and its path.
ImportResult import_battery_file(const std::filesystem::path& file);

// Cuts longer data and fills shorter data with 0xFF, to exactly the battery image size.
std::vector<std::uint8_t> fit_battery_image(std::vector<std::uint8_t> bytes);

// Copies the battery file into the backups folder as <stem>-<local time>-n<number>.sav, numbered one
// above the newest backup there, and keeps the newest `keep` (by number, never by the clock: the new
// backup is always kept). Returns the new backup's path, or empty when the battery file is missing
// or the copy failed.
std::filesystem::path backup_battery_save(const std::filesystem::path& battery_path,
                                          const std::filesystem::path& backups_dir, int keep,
                                          std::time_t now = std::time(nullptr));

// Said when a save is about to be replaced and its backup cannot be written: the save is kept.
std::string backup_refused(const std::filesystem::path& backups_dir);

// Backups of the battery file with this stem, newest first: by their number, then (names of earlier
// versions, without one) by their time and counter.
std::vector<std::filesystem::path> list_backups(const std::filesystem::path& backups_dir, const std::string& stem);

// The folder backups of a battery file go to: "backups" beside it.
std::filesystem::path backups_folder(const std::filesystem::path& battery_path);

// "2025-03-09 14:05:59" from a backup named <stem>-20250309-140559[-nN or -N].sav; the stem itself
// when no such time is in its name.
std::string backup_date_label(const std::filesystem::path& backup);

struct TransferMessage {
  std::string message;
  bool error = false;
};

// Writes the battery file as a raw 8192-byte image (".sav" appended when the destination has no
// extension). The caller flushes a running game's save first.
TransferMessage export_battery_save(const std::filesystem::path& battery_path, std::filesystem::path destination);

}  // namespace quillmere
