// What the settings pages ask of the game session: the save-state slots and their actions, the
// status line that reports them, and the battery file a save import replaces. The pages hold a
// reference to this and nothing else of the session.
#pragma once

#include <filesystem>
#include <string>

namespace quillmere {

class StateSlots;

// What a call that ends the game's machine does when its battery file lacks progress the machine
// holds: `keep` leaves the game as it is (the caller asks the player first), `discard` ends it anyway.
enum class UnwrittenProgress { keep, discard };

// The result of the last state or save action; shown in the success or the error colour.
struct StatusLine {
  std::string text;
  bool error = false;
};

class SessionActions {
 public:
  virtual ~SessionActions() = default;

  // The chosen ROM's slots, created on first use (null while no ROM is chosen).
  virtual StateSlots* slots() = 0;
  // A game machine exists (playing or paused), so there is something to save.
  virtual bool has_game() const = 0;
  virtual int current_slot() const = 0;
  virtual void set_current_slot(int slot) = 0;  // also stored as "states.current_slot"

  // The slot actions post their own notices and set the status line; each returns whether it
  // succeeded. Slot numbers outside 1 to 10 are clamped.
  virtual bool save_to_slot(int slot) = 0;
  virtual bool save_to_new_slot() = 0;
  virtual bool load_slot(int slot) = 0;  // starts the game when none runs
  virtual bool can_undo_load() = 0;      // an undo snapshot, a game and no hardcore mode
  virtual bool undo_load() = 0;
  virtual bool rename_slot(int slot, const std::string& label) = 0;
  virtual bool delete_slot(int slot) = 0;
  virtual bool export_slot(int slot, const std::filesystem::path& destination) = 0;
  virtual bool import_slot(int slot, const std::filesystem::path& source) = 0;

  virtual StatusLine status() const = 0;
  virtual void set_status(std::string text, bool error) = 0;

  // The battery file of the chosen ROM (empty while none is chosen).
  virtual std::filesystem::path battery_path() const = 0;
  // Writes the running game's battery memory to its file now.
  virtual void flush_battery() = 0;
  // Tries once more to write the running game's battery file; true while it still lacks progress the
  // game made, which ending the game now would lose.
  virtual bool battery_unwritten() = 0;
  // The battery file was replaced under the running game: it starts afresh from the new file, and
  // the old machine goes without writing its memory over it.
  virtual void restart_from_battery_file() = 0;
};

}  // namespace quillmere
