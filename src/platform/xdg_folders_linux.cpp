/*
 * Resolves folders from environment variables, or from user-dirs.dirs for the desktop and
 * pictures, and falls back to a path below HOME. Relative values count as unset, HOME included. An
 * empty result means that no source gave a folder, and appending to it would make a relative path.
 * Nothing here creates a folder or checks that it exists.
 */
#include "platform/xdg_folders.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace quillmere::xdg {
namespace {

std::filesystem::path home() {
  const char* value = std::getenv("HOME");
  return value && *value == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path from_env(const char* name, const char* fallback_below_home) {
  const char* value = std::getenv(name);
  if (value && *value == '/') return value;  // relative values are invalid and ignored
  const std::filesystem::path h = home();
  return h.empty() ? h : h / fallback_below_home;
}

}  // namespace

std::filesystem::path data_home() { return from_env("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path config_home() { return from_env("XDG_CONFIG_HOME", ".config"); }

namespace {

// A folder of user-dirs.dirs, whose lines look like XDG_DESKTOP_DIR="$HOME/Desktop"; only
// "$HOME/..." and absolute paths are valid.
std::filesystem::path user_dir(const std::string& name, const char* fallback_below_home) {
  const std::filesystem::path h = home();
  std::ifstream in(config_home() / "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_" + name + "_DIR=\"";
  while (std::getline(in, line)) {
    // A line equal to the key ends in the key's own quote; the size test keeps the length below
    // from wrapping around. For XDG_DESKTOP_DIR="$HOME/Desk", 28 characters with a 17-character
    // key, the value is the 10 characters from 17.
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
    const std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.starts_with("$HOME/") && !h.empty()) return h / value.substr(6);
    if (value.starts_with("/")) return value;
  }
  return h.empty() ? h : h / fallback_below_home;
}

}  // namespace

std::filesystem::path desktop_dir() { return user_dir("DESKTOP", "Desktop"); }
std::filesystem::path pictures_dir() { return user_dir("PICTURES", "Pictures"); }

}  // namespace quillmere::xdg
