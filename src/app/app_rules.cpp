/*
 * Pure decisions: each function maps the facts passed in to a result, keeps no state and calls no
 * other function here. Most are chains of early returns, so the order of the tests is the priority
 * between facts that hold together.
 */
#include "app/app_rules.h"
#include "core/output_format.h"

#include <algorithm>

namespace quillmere {
WindowSize initial_window_size(int usable_width, int usable_height, int option_width, int option_height) {
  WindowSize size;
  if (usable_width > 0 && usable_height > 0) {
    // The tighter side decides, and integer division rounds down: 1920 x 1040 gives min(6, 4) = 4,
    // so 960 x 640.
    const int k = std::clamp(std::min(3 * usable_width / 960, 3 * usable_height / 640), 3, 12);
    size = {int(screen_width) * k, int(screen_height) * k};
  }
  if (option_width > 0) size.width = option_width;
  if (option_height > 0) size.height = option_height;
  return size;
}

LaunchDecision decide_launch(const LaunchFacts& facts) {
  const char* autoload_failed = "Couldn't auto-load the save state";
  // Tested before Shift, so a missing ROM is reported even while Shift is held.
  if (!facts.rom_chosen) {
    if (!facts.play && !facts.autoload) return {};
    return {LaunchAction::report, facts.autoload ? autoload_failed : "Couldn't start the game",
            facts.rom_problem.empty() ? "No ROM is chosen yet." : facts.rom_problem};
  }
  if (facts.shift_held) return {};
  if (!facts.autoload) return {facts.play ? LaunchAction::start_game : LaunchAction::stay, {}, {}};
  if (facts.usable_state) return {LaunchAction::load_latest_state, {}, {}};
  if (!facts.unusable_state_text.empty()) return {LaunchAction::report, autoload_failed, facts.unusable_state_text};
  return {LaunchAction::start_game, {}, {}};
}

PassFrame pass_frame(const PassFacts& facts) {
  if (facts.away) return PassFrame::none;
  if (!facts.in_game) return facts.attract && !(facts.game && facts.paused) ? PassFrame::attract : PassFrame::none;
  // Comes before the menu and machine tests, so the pattern draws without a game.
  if (facts.test_pattern) return PassFrame::test_pattern;
  if (facts.menu_open || !facts.game) return PassFrame::none;
  if (facts.rewinding) return PassFrame::rewind;
  return facts.held ? PassFrame::none : PassFrame::play;
}

int volume_after_step(int volume, int step) {
  volume = std::clamp(volume, 0, 100);
  // Going down rounds up to a multiple of 10 first: 75 becomes 80, then 70, while 70 gives 60. A
  // step of 0 counts as down.
  const int next = step > 0 ? (volume / 10 + 1) * 10 : (volume + 9) / 10 * 10 - 10;
  return std::clamp(next, 0, 100);
}

std::string volume_caption(int volume, bool muted) {
  return "Volume " + std::to_string(volume) + " %" + (muted ? " (sound off)" : "");
}

GameEndStep game_end_step(const GameEndFacts& facts) {
  // An open question wins even when the battery file is already written.
  if (facts.question_open) return GameEndStep::turn_down;
  if (!facts.battery_unwritten) return GameEndStep::go_on;
  return facts.frame_limit ? GameEndStep::go_on_and_report : GameEndStep::ask;
}

std::string settings_page_name(std::string requested) {
  // The cast matters because std::toupper is undefined for negative char values other than EOF.
  if (!requested.empty()) requested[0] = char(std::toupper(static_cast<unsigned char>(requested[0])));
  return requested;
}

}  // namespace quillmere
