// The application's pure decisions: first window size, state script, the start-up decision and the
// test pattern.
#include "app/app_rules.h"
#include "app/test_pattern.h"
#include "session/state_script.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmere {
namespace {

// Feeds plain values to free functions and compares what they return, so no window, sound device
// or running game is needed. The table tests run their cases in one loop and stream a label or the
// inputs into the failure message, which is how a failing row is found. Rows where several facts
// hold at once fix which fact wins, so reordering the checks in those functions shows up here.
TEST(WindowSize, FollowsTheUsableDisplayArea) {
  struct Case {
    int usable_w, usable_h, option_w, option_h, width, height;
  };
  // The window is 240k by 160k, and the tighter side sets k. The rows fit three quarters of the
  // usable area: 1920 * 3/4 / 240 = 6 and 1040 * 3/4 / 160 = 4.875, cut to 4. An option changes
  // its own side alone, so the 3:2 shape is not kept.
  const Case cases[] = {
      {1920, 1040, 0, 0, 960, 640},      // k = min(6, 4)
      {3840, 2100, 0, 0, 2160, 1440},    // k = min(12, 9)
      {640, 480, 0, 0, 720, 480},        // below the smallest multiple: k = 3
      {20000, 20000, 0, 0, 2880, 1920},  // k at most 12
      {0, 0, 0, 0, 960, 640},            // bounds unknown
      {1920, 1040, 1280, 0, 1280, 640},  // --window replaces each side it gives
      {1920, 1040, 0, 800, 960, 800},
  };
  for (const Case& c : cases) {
    const WindowSize size = initial_window_size(c.usable_w, c.usable_h, c.option_w, c.option_h);
    EXPECT_EQ(size.width, c.width) << c.usable_w << "x" << c.usable_h;
    EXPECT_EQ(size.height, c.height) << c.usable_w << "x" << c.usable_h;
  }
}

TEST(StateScript, ReadsSavesAndLoadsAndSkipsTheRest) {
  // Six pieces between commas give four items: "nothing" has no colon and x is no known operation,
  // so both vanish. ":s" survives without digits, and the x after l10 is ignored.
  const std::vector<StateScriptItem> items = parse_state_script("120:s3,nothing,200:x1,240:l3,:s,300:l10x");
  // This has to stop the test on a wrong count, because the lines below index up to items[3].
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].frame, 120);
  EXPECT_EQ(items[0].operation, 's');
  EXPECT_EQ(items[0].slot, 3);
  EXPECT_EQ(items[1].frame, 240);
  EXPECT_EQ(items[1].operation, 'l');
  EXPECT_EQ(items[2].frame, 0);  // no digits read as 0
  EXPECT_EQ(items[2].slot, 0);
  EXPECT_EQ(items[3].slot, 10);
  EXPECT_TRUE(parse_state_script("").empty());
}

TEST(Launch, DecidesTheFirstScreen) {
  struct Case {
    const char* name;
    LaunchFacts facts;
    LaunchAction action;
    const char* title;
    const char* detail;
  };
  // Facts a row leaves out keep their defaults. With a ROM, Shift wins over both requests;
  // autoload then prefers a usable state, reports when it has only the text about unusable ones,
  // and with neither starts the game as --play does.
  const Case cases[] = {
      {"no ROM", {}, LaunchAction::stay, "", ""},
      {"--play without a ROM",
       {.play = true},
       LaunchAction::report,
       "Couldn't start the game",
       "No ROM is chosen yet."},
      {"autoload without a ROM, stored ROM broken",
       {.autoload = true, .rom_problem = "The saved ROM changed since it was chosen. Please choose it again."},
       LaunchAction::report,
       "Couldn't auto-load the save state",
       "The saved ROM changed since it was chosen. Please choose it again."},
      {"ROM, nothing asked", {.rom_chosen = true}, LaunchAction::stay, "", ""},
      {"ROM and --play", {.rom_chosen = true, .play = true}, LaunchAction::start_game, "", ""},
      {"Shift keeps the launcher",
       {.rom_chosen = true, .shift_held = true, .play = true, .autoload = true, .usable_state = true},
       LaunchAction::stay,
       "",
       ""},
      {"autoload with a usable state",
       {.rom_chosen = true, .autoload = true, .usable_state = true},
       LaunchAction::load_latest_state,
       "",
       ""},
      {"autoload, only unusable states",
       {.rom_chosen = true, .autoload = true, .unusable_state_text = "Slot 2: made with another ROM"},
       LaunchAction::report,
       "Couldn't auto-load the save state",
       "Slot 2: made with another ROM"},
      {"autoload, no states at all", {.rom_chosen = true, .autoload = true}, LaunchAction::start_game, "", ""},
  };
  for (const Case& c : cases) {
    const LaunchDecision decision = decide_launch(c.facts);
    EXPECT_EQ(decision.action, c.action) << c.name;
    EXPECT_EQ(decision.title, c.title) << c.name;
    EXPECT_EQ(decision.detail, c.detail) << c.name;
  }
}

TEST(SettingsPage, FirstLetterUpperCased) {
  EXPECT_EQ(settings_page_name("controls"), "Controls");
  EXPECT_EQ(settings_page_name("Display"), "Display");
  // An empty name has no first letter to change and must come back empty.
  EXPECT_EQ(settings_page_name(""), "");
}

TEST(TestPattern, RedAcrossGreenDownBlueScrolling) {
  std::vector<std::uint16_t> pixels(240 * 160);
  draw_test_pattern(pixels, 0);
  // A pixel holds five bits per colour, red lowest, then green, then blue, in rows of 240.
  auto red = [&](int x, int y) { return pixels[std::size_t(y * 240 + x)] & 31; };
  auto green = [&](int x, int y) { return (pixels[std::size_t(y * 240 + x)] >> 5) & 31; };
  auto blue = [&](int x, int y) { return (pixels[std::size_t(y * 240 + x)] >> 10) & 31; };
  EXPECT_EQ(red(0, 0), 0);
  EXPECT_EQ(red(239, 0), 31);
  // Dividing by 239, the last column, rather than by 240 lets the right edge reach 31. Here 3720 /
  // 239 is cut to 15.
  EXPECT_EQ(red(120, 5), 31 * 120 / 239);
  EXPECT_EQ(green(7, 159), 31);
  EXPECT_EQ(green(7, 80), 31 * 80 / 159);
  EXPECT_EQ(blue(10, 30), 40 % 32);
  draw_test_pattern(pixels, 239);  // t / 2 = 119
  // Blue is (x + y + t / 2) % 32. The odd t shows the halving rounds down: 40 + 119 = 159, which
  // leaves 31.
  EXPECT_EQ(blue(10, 30), (40 + 119) % 32);
  EXPECT_EQ(blue(0, 0), 119 % 32);
}

// What a frame of the pass runs: nothing of the game while the menu is open over it, the launcher's
// machine unless a paused game stands behind the launcher.
TEST(PassFrames, TheMenuStopsTheGameAndTheLauncherRunsItsOwnMachine) {
  struct Case {
    PassFacts facts;
    PassFrame expected;
    const char* what;
  };
  // Each later state copies an earlier one and changes little, so a failing row points at the fact
  // that was added.
  PassFacts playing;
  playing.in_game = playing.game = true;
  PassFacts menu = playing;
  menu.menu_open = true;
  PassFacts rewinding = playing;
  rewinding.rewinding = true;
  PassFacts rewinding_in_menu = rewinding;
  rewinding_in_menu.menu_open = true;
  PassFacts pattern;
  pattern.in_game = pattern.test_pattern = true;
  PassFacts launcher;
  launcher.attract = true;
  PassFacts launcher_over_paused_game = launcher;
  launcher_over_paused_game.game = launcher_over_paused_game.paused = true;
  PassFacts first_run;
  PassFacts paused = playing;
  // The player's own pause is the fact held; paused is set above only for a game standing behind
  // the launcher.
  paused.held = true;
  PassFacts away = playing;
  away.away = true;
  PassFacts launcher_away = launcher;
  launcher_away.away = true;
  const Case cases[] = {
      {paused, PassFrame::none, "the player paused the game"},
      {away, PassFrame::none, "the window is away"},
      {launcher_away, PassFrame::none, "the window is away from the launcher"},
      {playing, PassFrame::play, "playing"},
      {menu, PassFrame::none, "the menu is open over the game"},
      {rewinding, PassFrame::rewind, "rewinding"},
      {rewinding_in_menu, PassFrame::none, "rewind held while the menu is open"},
      {pattern, PassFrame::test_pattern, "the test pattern"},
      {launcher, PassFrame::attract, "the launcher"},
      {launcher_over_paused_game, PassFrame::none, "the launcher over a paused game"},
      {first_run, PassFrame::none, "the first-run window"},
  };
  for (const Case& c : cases) EXPECT_EQ(int(pass_frame(c.facts)), int(c.expected)) << c.what;
}

TEST(VolumeKeys, StepToTheNextTenthAndSayItInTheCaption) {
  struct Case {
    int volume, step, after;
  };
  // A step goes to the neighbouring multiple of ten, not ten further: 75 gives 80 or 70. Values
  // out of range are clamped before stepping, so 150 counts as 100 and drops to 90, and -3 counts
  // as 0 and rises to 10.
  const Case cases[] = {{100, +1, 100}, {100, -1, 90}, {75, +1, 80}, {75, -1, 70},  {70, -1, 60},
                        {70, +1, 80},   {0, -1, 0},    {5, -1, 0},   {150, -1, 90}, {-3, +1, 10}};
  for (const Case& c : cases) EXPECT_EQ(volume_after_step(c.volume, c.step), c.after) << c.volume << " " << c.step;
  EXPECT_EQ(volume_caption(70, false), "Volume 70 %");
  EXPECT_EQ(volume_caption(0, true), "Volume 0 % (sound off)");
}

// Something would end the game (a quit, a restart, another ROM, an imported save): it goes on while the
// battery file holds the game's progress; otherwise the player is asked, or a run nobody watches goes
// on and fails; while the player is being asked, another ending is not done.
TEST(GameEnd, AskedWhileTheBatteryFileLacksTheProgress) {
  struct Case {
    GameEndFacts facts;
    GameEndStep expected;
    const char* what;
  };
  // The three facts are, in order, progress not yet written, a run with a frame limit, and a
  // question already open. They are set by position, so reordering the fields of GameEndFacts
  // would silently change what the rows mean. An open question wins even when the progress has
  // been written since.
  const Case cases[] = {
      {{false, false, false}, GameEndStep::go_on, "the progress is written"},
      {{false, true, false}, GameEndStep::go_on, "written, with a frame limit"},
      {{true, false, false}, GameEndStep::ask, "unwritten: the player is asked"},
      {{true, true, false}, GameEndStep::go_on_and_report, "unwritten, nobody watches"},
      {{true, false, true}, GameEndStep::turn_down, "asked already about another ending"},
      {{false, false, true}, GameEndStep::turn_down, "asked already, written meanwhile"},
  };
  for (const Case& c : cases) EXPECT_EQ(int(game_end_step(c.facts)), int(c.expected)) << c.what;
}

}  // namespace
}  // namespace quillmere
