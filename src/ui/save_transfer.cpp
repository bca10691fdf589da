/*
 * Brings a battery save in or sends one out. import_file and restore_backup only fill pending_ and
 * raise confirm_request_; confirm is what replaces the save. It checks for unwritten progress,
 * backs up, writes the file, restarts a running game and reports, in that order, and a failure
 * returns before the later steps.
 */
#include "ui/save_transfer.h"

#include "base/file_io.h"
#include "storage/battery_transfer.h"

#include <utility>

namespace quillmere {

namespace {

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

bool SaveTransfer::has_rom() const { return !battery_path().empty(); }

void SaveTransfer::import_file(const std::filesystem::path& file) {
  ImportResult result = import_battery_file(file);
  if (!result.ok) {
    status(result.error, true);
    return;
  }
  pending_ = PendingImport{std::move(result.bytes), utf8(file.filename()), std::move(result.description),
                           std::move(result.note)};
  confirm_request_ = true;
}

void SaveTransfer::restore_backup(const std::filesystem::path& backup) {
  const auto bytes = read_file(backup);
  if (!bytes) {
    status("Could not read " + utf8(backup), true);
    return;
  }
  // A backup may have another length, while a pending image must be exactly 8192 bytes.
  pending_ = PendingImport{fit_battery_image(*bytes), "the backup from " + backup_date_label(backup), "backup", {}};
  confirm_request_ = true;
}

void SaveTransfer::confirm(UnwrittenProgress unwritten) {
  if (!pending_) return;
  const std::filesystem::path battery = battery_path();
  if (battery.empty()) {
    pending_.reset();
    return;
  }
  const bool running = game_running();
  // The restart would lose what the running game's battery file lacks (the backup lacks it too).
  if (running && actions_.battery_unwritten() && unwritten == UnwrittenProgress::keep) {
    // pending_ stays filled, so a later confirm with `discard` goes on with the same image.
    if (ask_unwritten_) ask_unwritten_();
    return;
  }
  // Taken out before any file work, so a refused backup or failed write also ends this import and
  // the player has to pick the file again.
  const PendingImport pending = std::move(*pending_);
  pending_.reset();
  const std::filesystem::path backup = backup_battery_save(battery, backups_folder(battery), battery_backups_kept);
  // A save that is there is never replaced without its backup.
  std::error_code error;
  if (backup.empty() && std::filesystem::exists(battery, error)) {
    status(backup_refused(backups_folder(battery)), true);
    return;
  }
  if (!write_file_atomic(battery, pending.image)) {
    status("Could not write the save file " + utf8(battery), true);
    return;
  }
  // Must follow the write, so that the restart finds the new image in the file.
  if (running) actions_.restart_from_battery_file();
  std::string text = "Imported " + pending.display_name + (backup.empty() ? "." : ". The previous save was backed up.");
  if (running) text += " The game was restarted.";
  status(text, false);
}

void SaveTransfer::export_to(const std::filesystem::path& destination) {
  const std::filesystem::path battery = battery_path();
  if (battery.empty()) return;
  // A running game can hold progress the file lacks, so it is flushed before the export reads the
  // file.
  if (game_running()) actions_.flush_battery();
  const TransferMessage result = export_battery_save(battery, destination);
  status(result.message, result.error);
}

std::vector<std::filesystem::path> SaveTransfer::backups() const {
  const std::filesystem::path battery = battery_path();
  if (battery.empty()) return {};
  return list_backups(backups_folder(battery), utf8(battery.stem()));
}

}  // namespace quillmere
