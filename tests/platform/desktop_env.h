// Points the freedesktop folders of this process at a test's own folder.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace quillmere::test {

inline void use_private_desktop(const std::filesystem::path& folder) {
  setenv("HOME", (folder / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  std::filesystem::create_directories(folder / "home");
}

}  // namespace quillmere::test
