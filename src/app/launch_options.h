// What the windowed application is started with: the ROM, folders, the first screen and the
// options of a test run. The command line (main/options.h) holds one and fills it in.
#pragma once

#include <filesystem>
#include <string>

namespace quillmere {

struct LaunchOptions {
  std::filesystem::path rom_path;
  std::filesystem::path bios_path;
  std::filesystem::path pref_dir;
  std::filesystem::path select_rom_path;
  std::filesystem::path dump_frame_path;
  std::filesystem::path screenshot_path;
  bool play = false;
  bool test_pattern = false;
  bool verbose = false;
  bool mute = false;
  int run_ahead = -1;  // --run-ahead: frames for this run; -1: the "display.run_ahead" setting
  bool silent_audio = false;
  bool open_settings = false;
  std::string settings_page;
  std::string state_script;
  int frames = -1;
  int window_width = 0;
  int window_height = 0;
  std::string input_script;
};

}  // namespace quillmere
