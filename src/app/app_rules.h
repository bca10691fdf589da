// The application's small decisions as pure functions: the first window size and what happens at
// start-up. Kept apart from App so they are tested without a window.
#pragma once

#include "storage/settings_registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

struct WindowSize {
  int width = 960;
  int height = 640;
};

// 240k x 160k with k = min(3W / 960, 3H / 640) clamped to 3..12 for a usable display area of W x H
// (960 x 640 when the area is unknown, i.e. 0 x 0); a width or height from --window replaces the
// computed one.
WindowSize initial_window_size(int usable_width, int usable_height, int option_width, int option_height);

// What the program does right after its window opened, when no ROM was named on the command line.
struct LaunchFacts {
  bool rom_chosen = false;
  bool shift_held = false;  // held while the program opened: stay in the launcher
  bool play = false;        // --play
  bool autoload = settings::autoload.fallback;
  bool usable_state = false;        // a save state of this ROM that can be loaded
  std::string unusable_state_text;  // "<slot label>: <reason>" of the first slot that cannot be used
  std::string rom_problem;          // why the stored ROM is not chosen, when it is not
};

enum class LaunchAction { stay, start_game, load_latest_state, report };

struct LaunchDecision {
  LaunchAction action = LaunchAction::stay;
  std::string title;   // for report: the notification's heading
  std::string detail;  // for report: the reason
};

LaunchDecision decide_launch(const LaunchFacts& facts);

// What one frame of a pass does, from the screen and the game's state.
enum class PassFrame {
  none,          // nothing runs: the menu is open over the game, or there is nothing to run
  attract,       // the machine behind the launcher runs
  test_pattern,  // --test-pattern draws its picture
  rewind,        // the game steps back
  play,          // the game runs one frame with the player's keys
};

struct PassFacts {
  bool in_game = false;  // the game screen (not the first-run window or the launcher)
  bool test_pattern = false;
  bool menu_open = false;
  bool game = false;     // a game machine exists
  bool paused = false;   // it was left for the launcher
  bool attract = false;  // the launcher's machine exists
  bool rewinding = false;
  bool held = false;  // the player paused the game and no single frame is asked for
  bool away = false;  // the window is away (unfocused or out of sight) and the player chose to pause then
};

// Emulation stops while the menu is open, while the player paused the game and while the window is
// away; the launcher runs its own machine unless a paused game's picture stands behind it.
PassFrame pass_frame(const PassFacts& facts);

// The volume keys move "audio.volume" to the next multiple of 10 % up (+1) or down (-1), within
// 0..100: 75 goes to 80 or 70.
int volume_after_step(int volume, int step);
// "Volume 70 %", with " (sound off)" while muted.
std::string volume_caption(int volume, bool muted);

// What happens when something would end the game's machine (a quit, a restart, another ROM, an
// imported save).
enum class GameEndStep {
  go_on,             // the battery file holds the game's progress (or no game runs): the machine ends
  ask,               // the player is asked first: try again, write it elsewhere, go back, or go on
  go_on_and_report,  // nobody watches (a frame limit): it ends, the loss is said and the run fails
  turn_down,         // the player is already being asked about another ending: this one is not done
};

struct GameEndFacts {
  bool battery_unwritten = false;  // after one more try, the battery file lacks the game's progress
  bool frame_limit = false;        // --frames
  bool question_open = false;      // the question about an earlier ending is still open
};

GameEndStep game_end_step(const GameEndFacts& facts);

// "controls" -> "Controls": the page names of the settings menu start with a capital.
std::string settings_page_name(std::string requested);

}  // namespace quillmere
