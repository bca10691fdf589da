// What the Saves section does with the files the player picks: a battery save from another emulator
// or a backup becomes a pending import that waits for "Replace save", and the current save is
// exported as a raw .sav. The file dialogs hand their paths to these functions.
#pragma once

#include "session/session_actions.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {

// A battery image chosen but not yet confirmed.
struct PendingImport {
  std::vector<std::uint8_t> image;  // exactly 8192 bytes
  std::string display_name;         // the file's name, or "the backup from <date>"
  std::string description;
  std::string note;
};

class SaveTransfer {
 public:
  // The battery file, the running game and the status line are the session's. `ask_unwritten` is
  // called instead of an import that would restart a game whose battery file lacks its progress: the
  // player is asked, and confirm(UnwrittenProgress::discard) or cancel() follows.
  SaveTransfer(SessionActions& actions, std::function<void()> ask_unwritten = {})
      : actions_(actions), ask_unwritten_(std::move(ask_unwritten)) {}

  // A file picked in "Import save...": converted, then pending until confirmed; a refusal only sets
  // the status line.
  void import_file(const std::filesystem::path& file);
  // A backup picked in "Restore a backup": pending as it is, without the conversion checks.
  void restore_backup(const std::filesystem::path& backup);
  // "Replace save": backs up the current save, writes the pending image, restarts a running game.
  // While the running game's battery file lacks its progress, nothing is touched and the import waits
  // for the player's answer unless `unwritten` says to discard that progress.
  void confirm(UnwrittenProgress unwritten = UnwrittenProgress::keep);
  // "Cancel": forgets the pending import; no file is touched.
  void cancel() { pending_.reset(); }
  // A path picked in "Export save...".
  void export_to(const std::filesystem::path& destination);

  // The backups of the current battery file, newest first.
  std::vector<std::filesystem::path> backups() const;

  const std::optional<PendingImport>& pending() const { return pending_; }
  // True once after a pending import was made: the confirmation popup opens on that frame.
  bool take_confirm_request() { return std::exchange(confirm_request_, false); }
  bool has_rom() const;
  StatusLine status_line() const { return actions_.status(); }
  bool game_running() const { return actions_.has_game(); }
  // A problem of the page around the transfers, shown in the same status line.
  void report(const std::string& problem) const { status(problem, true); }

 private:
  void status(const std::string& text, bool error) const { actions_.set_status(text, error); }
  std::filesystem::path battery_path() const { return actions_.battery_path(); }

  SessionActions& actions_;
  std::function<void()> ask_unwritten_;
  std::optional<PendingImport> pending_;
  bool confirm_request_ = false;
};

}  // namespace quillmere
