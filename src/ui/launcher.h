// The two small windows shown when no game is being played: the first-run window, which asks for the
// player's ROM, and the launcher, which offers to resume, continue from the latest save state or play.
// They draw what they are given and return what the player chose; App carries it out.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillmere {

enum class LauncherAction {
  none,
  choose_rom,       // first run: open the ROM dialog
  resume,           // back to the paused game
  restart,          // the paused game from power-on (its cartridge save written first)
  continue_latest,  // load the latest usable save state
  play_from_title,  // a fresh game from power-on although a save state exists
  play,             // start the game
  settings,         // open the settings menu
  quit,             // end the program
};

struct LauncherButton {
  const char* label;
  const char* icon;
  LauncherAction action;
};

// The action group by state: Resume and Restart with a paused game; else Continue and "Play from the
// title screen" when a usable save state exists; else Play. The first is the primary button.
std::vector<LauncherButton> launcher_buttons(bool game_paused, int latest_slot);

// "just now", "1 minute ago", "3 hours ago", "2 days ago": how long ago a state was saved
// (times in seconds since the epoch; a time not positive or in the future is "just now").
std::string save_age_text(std::int64_t saved_at, std::int64_t now);

// The right side of the launcher's footer: "Saved <age>  ·  v1.7.1" when a usable state exists and
// no game is paused, otherwise only the version.
std::string footer_right_text(bool game_paused, int latest_slot, std::int64_t saved_at, std::int64_t now);

// What the first-run window shows.
struct FirstRunView {
  std::string rom_message;            // why the last ROM was refused (error colour); empty when none
  bool file_dialog_available = true;  // false: says how to start with a ROM path instead
};

// What the launcher shows.
struct LauncherView {
  bool game_paused = false;
  int latest_slot = 0;               // the latest usable save-state slot, 0 when none
  std::int64_t latest_saved_at = 0;  // its time, seconds since the epoch
  std::int64_t now = 0;
  bool rom_unpinned = false;            // the ROM was accepted by its header alone
  std::string rom_message;              // error colour
  std::string timed_notice;             // warning colour; empty when expired
  bool popup_open = false;              // Backspace then stays with the popup
  std::function<void()> update_notice;  // draws the updater's notice when it has one (may be empty)
};

// How the chosen ROM's check reads, in the same words and colour on the launcher and the Game page:
// "ROM verified" in the success colour, or, for a dump accepted by its header alone while this build
// pins no fingerprint, a note in the warning colour.
struct RomCheckLabel {
  const char* text;
  ImVec4 colour;
};
RomCheckLabel rom_check_label(bool unpinned);

// Draw the window for this frame (inside an interface frame) and return the player's choice.
LauncherAction draw_first_run_window(const FirstRunView& view);
LauncherAction draw_launcher_window(const LauncherView& view);
// Whether one of the launcher's buttons had the keyboard focus in the frame it last drew: keys go to
// it, not to a popup above it or to a window it replaced.
bool launcher_took_keys();

// Whether this system can show a file dialog (a desktop portal on the session bus, or zenity).
bool file_dialog_likely_available();

}  // namespace quillmere
