// The command line: one options record filled in argument order, and the usage text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillmere {

struct Options {
  std::filesystem::path rom_path;
  std::filesystem::path bios_path;
  std::filesystem::path dump_frame_path;
  std::filesystem::path dump_audio_path;
  std::filesystem::path screenshot_path;
  std::filesystem::path pref_dir;
  std::filesystem::path select_rom_path;
  bool test_pattern = false;
  bool headless = false;
  bool verbose = false;
  bool play = false;
  std::string shortcut_target;
  bool remove_shortcut = false;  // once seen, stays set
  bool open_settings = false;
  std::string settings_page;
  std::string state_script;
  bool mute = false;
  int run_ahead = -1;  // --run-ahead: frames for this run; -1: the "display.run_ahead" setting
  bool silent_audio = false;
  bool prepare = false;
  int window_width = 0;
  int window_height = 0;
  std::filesystem::path import_path;
  std::filesystem::path export_path;
  int frames = -1;
  std::string update_mode;  // "check", "install" or empty
  std::string input_script;
  bool console = false;  // Windows only; standard streams are used as they are elsewhere

  // -h/--help, --version and --licenses end the parse; the caller prints and exits at once.
  bool show_help = false;
  bool show_version = false;
  bool show_licenses = false;
};

// The settings handed to the windowed application.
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

// Parses the arguments after the program name. Never rejects anything: an argument that is not an
// option becomes the rom path.
Options parse_options(const std::vector<std::string>& args);

LaunchOptions launch_options(const Options& options);

const std::string& usage_text();

}  // namespace quillmere
