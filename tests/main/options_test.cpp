/*
 * Feeds word lists straight to parse_options and reads fields of the returned Options, so no
 * program is started. The cases pin how the words are read from left to right: which option wins
 * when two set the same field, which words end the parse, and what an argument that is absent or
 * unusable leaves behind. Each call builds its own Options, so no state passes between cases. The
 * last case splits usage_text into lines and compares chosen ones word for word.
 */
#include "main/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillmere {
namespace {

TEST(Options, LaterOptionsOverwriteAndUnknownWordsBecomeTheRom) {
  const Options o =
      parse_options({"--remove-shortcut", "desktop", "--create-shortcut", "applications", "--check-update",
                     "--update-now", "-x", "--frames", "12abc", "-psn_0_12345", "--window", "1280x800", "--bios"});
  EXPECT_EQ(o.shortcut_target, "applications");
  EXPECT_TRUE(o.remove_shortcut);  // never cleared once seen
  // --check-update and --update-now write the same field, so the later of the two decides.
  EXPECT_EQ(o.update_mode, "install");
  // -psn_0_12345 comes after -x and is no known option either, yet it must not replace the ROM
  // path.
  EXPECT_EQ(o.rom_path, "-x");
  // Leading digits count and the rest is dropped: "12abc" gives 12.
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.window_width, 1280);
  EXPECT_EQ(o.window_height, 800);
  EXPECT_TRUE(o.bios_path.empty());  // missing argument: empty, as if absent
}

TEST(Options, HelpAndLicencesStopTheParse) {
  const Options help = parse_options({"--help", "extra"});
  EXPECT_TRUE(help.show_help);
  EXPECT_TRUE(help.rom_path.empty());
  // Words before the stopping option keep their effect: game.gba is stored, --licenses ends the
  // parse, and --help and other.gba are not looked at.
  const Options licences = parse_options({"game.gba", "--licenses", "--help", "other.gba"});
  EXPECT_TRUE(licences.show_licenses);
  EXPECT_FALSE(licences.show_help);
  EXPECT_EQ(licences.rom_path, "game.gba");
  EXPECT_TRUE(parse_options({"-h"}).show_help);
  const Options version = parse_options({"--version", "game.gba"});
  EXPECT_TRUE(version.show_version);
  EXPECT_TRUE(version.rom_path.empty());
  EXPECT_FALSE(parse_options({"-help"}).show_help);  // matched exactly
}

// The word after --open-settings is used up only if it is no option. --mute therefore still mutes,
// while "Display" becomes the page and the next word the ROM.
TEST(Options, OpenSettingsTakesAPageNameOnlyWhenItIsNotAnOption) {
  const Options muted = parse_options({"--open-settings", "--mute"});
  EXPECT_TRUE(muted.open_settings);
  EXPECT_TRUE(muted.settings_page.empty());
  EXPECT_TRUE(muted.mute);
  const Options page = parse_options({"--open-settings", "Display", "game.gba"});
  EXPECT_EQ(page.settings_page, "Display");
  EXPECT_EQ(page.rom_path, "game.gba");
  EXPECT_TRUE(parse_options({"--open-settings"}).settings_page.empty());
}

TEST(Options, RunAheadIsZeroToTwoFramesAndUnsetWithoutTheOption) {
  // -1 means not given, which keeps it apart from an explicit 0. Larger numbers are clamped, so 7
  // becomes 2.
  EXPECT_EQ(parse_options({}).run_ahead, -1);
  EXPECT_EQ(parse_options({"--run-ahead", "0"}).run_ahead, 0);
  EXPECT_EQ(parse_options({"--run-ahead", "2"}).run_ahead, 2);
  EXPECT_EQ(parse_options({"--run-ahead", "7"}).run_ahead, 2);
  EXPECT_EQ(parse_options({"--run-ahead", "1"}).run_ahead, 1);
}

TEST(Options, NumbersAndSizesThatDoNotParse) {
  struct Case {
    std::vector<std::string> args;
    int frames, width, height;
  };
  // Rows about --window expect frames to be -1, its value when --frames is absent; a --frames that
  // cannot be read or is negative gives 0, and one too large stops at the int maximum. A bad
  // --window leaves earlier sizes alone, so 640x480 survives "junk".
  const Case cases[] = {
      {{"--frames", "abc"}, 0, 0, 0},   {{"--frames"}, 0, 0, 0},
      {{"--frames", "-5"}, 0, 0, 0},    {{"--frames", "99999999999999"}, 2147483647, 0, 0},
      {{"--window", "big"}, -1, 0, 0},  {{"--window", "1280"}, -1, 1280, 0},  // a lone width: the height is computed
      {{"--window", "x800"}, -1, 0, 0}, {{"--window", "640x480", "--window", "junk"}, -1, 640, 480},
  };
  for (const Case& c : cases) {
    const Options o = parse_options(c.args);
    EXPECT_EQ(o.frames, c.frames) << c.args.back();
    EXPECT_EQ(o.window_width, c.width) << c.args.back();
    EXPECT_EQ(o.window_height, c.height) << c.args.back();
  }
}

TEST(Options, TheLaunchOptionsPartCarriesTheWindowedSettings) {
  const Options o = parse_options({"g.gba", "--play", "--pref-dir", "p", "--input", "1:8", "--frames", "3",
                                   "--screenshot", "s.bmp", "--import-save", "x.sav", "--headless"});
  // Reading through the LaunchOptions part means a field moved out of it stops this test from
  // compiling.
  const LaunchOptions& l = o;  // what App is handed
  EXPECT_EQ(l.rom_path, "g.gba");
  EXPECT_TRUE(l.play);
  EXPECT_EQ(l.pref_dir, "p");
  EXPECT_EQ(l.input_script, "1:8");
  EXPECT_EQ(l.frames, 3);
  EXPECT_EQ(l.screenshot_path, "s.bmp");
}

TEST(Options, UsageTextLayout) {
  std::istringstream lines(usage_text());
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // Fatal on purpose, since the indexes below would read past the end of a shorter list. A line
  // added to the usage text changes this count and may shift those indexes.
  ASSERT_EQ(all.size(), 36u);
  EXPECT_EQ(usage_text().back(), '\n');
  EXPECT_EQ(all[0], "usage: quillmere [rom.gba] [options]");
  EXPECT_EQ(all[1], "  (no ROM)           open the launcher; a ROM path starts that ROM directly");
  EXPECT_EQ(all[3], "  --pref-dir <dir>   use another settings/saves folder");
  EXPECT_EQ(all[5], "  --create-shortcut applications|desktop  create or update the --play shortcut and exit");
  EXPECT_EQ(all[24], "  --run-ahead <n>    run 0, 1 or 2 frames ahead to show presses sooner, for this run (the");
  EXPECT_EQ(all[26], "  --prepare --game <rom>  check the ROM and remember it as the launcher's ROM, without a");
  EXPECT_EQ(all[27], "                     window; prints \"progress <0..1> <text>\" lines (for Portvane)");
  EXPECT_EQ(all[28], "  --screenshot <bmp> save the window as shown (with display options) on the last --frames frame");
  EXPECT_EQ(all[32], "F11: fullscreen");
}

}  // namespace
}  // namespace quillmere
