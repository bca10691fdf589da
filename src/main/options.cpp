/*
 * Turns the argument words into one Options value and holds the help text. parse_options walks the
 * words once from left to right; an option that needs a value takes the following word and moves
 * the walk past it. The parser prints nothing and rejects nothing: a missing value becomes empty
 * text, text without leading digits reads as 0, and an unknown word becomes the ROM path, so the
 * code that uses the options must cope with such values.
 */
#include "main/options.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace quillmere {
namespace {

// Leading decimal digits; text without them reads as 0. Saturates instead of overflowing.
int leading_number(const std::string& text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Checking after each digit keeps value at or below INT_MAX before the next multiplication,
    // which long long holds with room to spare: "2147483648" returns 2147483647, "12ab" returns 12
    // and "-5" returns 0.
    if (value > INT_MAX) return INT_MAX;
  }
  return int(value);
}

// Descriptions start after 21 characters, two of indent plus 19 for the option, so "--play" gets
// 13 spaces; the wrapped lines in usage_text use 21 spaces to match.
std::string usage_line(const std::string& option, const std::string& description) {
  std::string line = "  " + option;
  // Options of 19 characters or more take this branch, because 19 - size is unsigned and would
  // wrap to a huge count for longer ones.
  if (option.size() >= 19) line += "  ";
  else line += std::string(19 - option.size(), ' ');
  return line + description + "\n";
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  const std::size_t count = args.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Still refers to the option word after next() has moved i on to its value.
    const std::string& a = args[i];
    // The following argument, consumed; empty text when there is none.
    auto next = [&]() -> std::string { return i + 1 < count ? args[++i] : std::string(); };

    // Help, version and licences end the parsing at once, so later words are not read and one call
    // sets at most one of these three flags. Options read earlier stay in o, but run_command_line
    // tests these flags first.
    if (a == "-h" || a == "--help") {
      o.show_help = true;
      return o;
    }
    if (a == "--version") {
      o.show_version = true;
      return o;
    }
    if (a == "--licenses") {
      o.show_licenses = true;
      return o;
    }
    // Searching from position 0 can match only at the start, so this is a prefix test. Without the
    // skip the word would reach the last branch and become the ROM path.
    if (a.rfind("-psn_", 0) == 0) continue;  // added by macOS when started from the Finder

    // A repeated option keeps its last value. --game and a bare path share one field, so the later
    // of the two wins.
    if (a == "--game") o.rom_path = next();
    else if (a == "--play") o.play = true;
    else if (a == "--pref-dir") o.pref_dir = next();
    else if (a == "--select-rom") o.select_rom_path = next();
    else if (a == "--create-shortcut") o.shortcut_target = next();
    else if (a == "--remove-shortcut") {
      o.shortcut_target = next();
      o.remove_shortcut = true;
    } else if (a == "--import-save") o.import_path = next();
    else if (a == "--export-save") o.export_path = next();
    else if (a == "--test-pattern") o.test_pattern = true;
    else if (a == "--bios") o.bios_path = next();
    else if (a == "--frames") o.frames = leading_number(next());
    else if (a == "--headless") o.headless = true;
    else if (a == "--dump-frame") o.dump_frame_path = next();
    else if (a == "--dump-audio") o.dump_audio_path = next();
    else if (a == "--input") o.input_script = next();
    else if (a == "--check-update") o.update_mode = "check";
    else if (a == "--update-now") o.update_mode = "install";
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--console") o.console = true;
    else if (a == "--window") {
      // A lone width ("1280") sets the width and leaves the height to be computed.
      int width = 0, height = 0;
      // The result counts the numbers read: 2 for "1280x800", 1 for "1280", 0 for "wide" and a
      // negative EOF for empty text. Fields that were not read keep their defaults.
      const int read = std::sscanf(next().c_str(), "%dx%d", &width, &height);
      if (read >= 1) o.window_width = width;
      if (read == 2) o.window_height = height;
    } else if (a == "--mute") o.mute = true;
    else if (a == "--run-ahead") o.run_ahead = std::min(leading_number(next()), 2);
    else if (a == "--silent-audio") o.silent_audio = true;
    else if (a == "--open-settings") {
      // Set before the page name is looked for, so the option works alone: in "--open-settings
      // --mute" the second word is left for the next pass.
      o.open_settings = true;
      // The page name is optional: only a following word that is not an option counts.
      if (i + 1 < count && !args[i + 1].starts_with("-")) o.settings_page = args[++i];
    } else if (a == "--state-script") o.state_script = next();
    else if (a == "--prepare") o.prepare = true;
    else if (a == "--screenshot") o.screenshot_path = next();
    else o.rom_path = a;  // bare words and unknown options alike
  }
  return o;
}

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
// The first + needs a std::string on its right, since two literals cannot be added; adjacent
// literals without + join by themselves.
const std::string& usage_text() {
  static const std::string text =
      "usage: quillmere [rom.gba] [options]\n" +
      usage_line("(no ROM)", "open the launcher; a ROM path starts that ROM directly") +
      usage_line("--play", "start the ROM chosen in the launcher, skipping the menu") +
      usage_line("--pref-dir <dir>", "use another settings/saves folder") +
      usage_line("--select-rom <f>", "act as if <f> was picked in the ROM dialog (testing)") +
      usage_line("--create-shortcut applications|desktop", "create or update the --play shortcut and exit") +
      usage_line("--remove-shortcut applications|desktop", "move Quillmere's shortcut to the Trash and exit") +
      usage_line("--import-save <f>", "import a .sav/.srm from another emulator (backs up the current save)") +
      usage_line("--export-save <f>", "write the current save as a raw .sav") +
      usage_line("--test-pattern", "show the SDL test pattern instead of running the game") +
      usage_line("--bios <file>", "use your own GBA BIOS dump instead of the built-in BIOS HLE") +
      usage_line("--frames <n>", "quit after n frames") +
      usage_line("--headless", "run without a window (with --frames / --dump-frame)") +
      usage_line("--dump-frame <bmp>", "write the last frame to a BMP file on exit") +
      usage_line("--dump-audio <wav>", "write headless audio to a WAV file") +
      usage_line("--input <script>", "scripted input, e.g. 300:8,310:0 (game frame:hex key mask); also in --play") +
      usage_line("--check-update", "ask GitHub for the latest release, print the result and exit") +
      usage_line("--update-now", "download, verify and install the latest release, then exit") +
      usage_line("--verbose",
                 "log unimplemented BIOS calls, input and sound latency, and the frame latency of --input presses") +
      usage_line("--console", "(Windows) open a console window for log output") +
      usage_line("--window WxH", "initial window size, e.g. 1280x800") +
      usage_line("--licenses", "print the license texts (Quillmere, third-party notices, fonts)") +
      usage_line("--version", "print the version and exit") +
      usage_line("--mute", "no sound (opens no audio device; settings are not changed)") +
      usage_line("--run-ahead <n>", "run 0, 1 or 2 frames ahead to show presses sooner, for this run (the") +
      std::string(21, ' ') + "Display page's Run-ahead setting keeps it; it costs CPU)\n" +
      usage_line("--prepare --game <rom>", "check the ROM and remember it as the launcher's ROM, without a") +
      std::string(21, ' ') + "window; prints \"progress <0..1> <text>\" lines (for Portvane)\n" +
      usage_line("--screenshot <bmp>", "save the window as shown (with display options) on the last --frames frame") +
      "default keys: arrows = D-pad, X = A, Z = B, A = L, S = R, Enter = Start,\n"
      "      Backspace/Right Shift = Select (remap them in the settings menu)\n"
      "F1: settings menu (game, display, controls)   Esc: settings menu in game\n"
      "F11: fullscreen\n"
      "Tab: fast forward (hold)   Q: slow motion (hold)   `: rewind (hold)\n"
      "P: pause   [: next frame while paused   F12: screenshot (PNG in Pictures/Quillmere)\n"
      "M: mute   - and =: volume down and up   Page Up/Down: save/load state   F6/F7: slot\n";
  return text;
}

}  // namespace quillmere
