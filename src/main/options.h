// The command line: one options record filled in argument order, and the usage text.
#pragma once

#include "app/launch_options.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillmere {

// The options the windowed application takes are the LaunchOptions part, handed to App as they
// stand; the rest choose and shape the other modes.
struct Options : LaunchOptions {
  std::filesystem::path dump_audio_path;
  bool headless = false;
  std::string shortcut_target;
  bool remove_shortcut = false;  // once seen, stays set
  bool prepare = false;
  std::filesystem::path import_path;
  std::filesystem::path export_path;
  std::string update_mode;  // "check", "install" or empty
  bool console = false;     // Windows only; standard streams are used as they are elsewhere

  // -h/--help, --version and --licenses end the parse; the caller prints and exits at once.
  bool show_help = false;
  bool show_version = false;
  bool show_licenses = false;
};

// Parses the arguments after the program name. Never rejects anything: an argument that is not an
// option becomes the rom path.
Options parse_options(const std::vector<std::string>& args);

const std::string& usage_text();

}  // namespace quillmere
