// The application's small decisions as pure functions: the first window size, the state script and
// what happens at start-up. Kept apart from App so they are tested without a window.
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

// One item of --state-script: at game frame `frame`, save ('s') to or load ('l') from `slot`.
struct StateScriptItem {
    int frame = 0;
    char operation = 's';
    int slot = 1;
};

// "frame:s3,frame:l3": items without ':' or without an 's' or 'l' after it are skipped; numbers are
// read from their leading decimal digits.
std::vector<StateScriptItem> parse_state_script(std::string_view script);

// What the program does right after its window opened, when no ROM was named on the command line.
struct LaunchFacts {
    bool rom_chosen = false;
    bool shift_held = false;           // held while the program opened: stay in the launcher
    bool play = false;                 // --play
    bool autoload = settings::autoload.fallback;
    bool usable_state = false;         // a save state of this ROM that can be loaded
    std::string unusable_state_text;   // "<slot label>: <reason>" of the first slot that cannot be used
    std::string rom_problem;           // why the stored ROM is not chosen, when it is not
};

enum class LaunchAction { stay, start_game, load_latest_state, report };

struct LaunchDecision {
    LaunchAction action = LaunchAction::stay;
    std::string title;   // for report: the notification's heading
    std::string detail;  // for report: the reason
};

LaunchDecision decide_launch(const LaunchFacts& facts);

// "controls" -> "Controls": the page names of the settings menu start with a capital.
std::string settings_page_name(std::string requested);

}  // namespace quillmere
