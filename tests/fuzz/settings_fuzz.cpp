// Fuzz target for the settings file. The input is written as "settings.ini" and loaded the way the
// program loads it; every value must read back through the typed getters, and saving and loading
// again must give exactly the same keys and values.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "storage/config.h"

using namespace quillmere;

namespace {

// Made on first use and removed at exit (never destroyed before that).
const std::filesystem::path& scratch_folder() {
  static const auto* folder = [] {
    auto* path = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("quillmere-settings-fuzz-" + std::to_string(getpid())));
    std::filesystem::create_directories(*path);
    std::atexit([] { std::filesystem::remove_all(scratch_folder()); });
    return path;
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const DataFolder folder{scratch_folder(), false, {}};
  {
    std::ofstream out(folder.data_dir / "settings.ini", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Config config(folder);
  for (const auto& [key, value] : config.values()) {
    if (key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) std::abort();
    if (config.get(key, "fallback") != value) std::abort();
    // A plain number of up to nine digits reads as itself.
    const long plain = value.size() < 10 ? std::strtol(value.c_str(), nullptr, 10) : 0;
    if (value.size() < 10 && value == std::to_string(plain) && config.get_int(key, 7) != plain) std::abort();
    config.get_bool(key, false);
    config.get_path(key);
  }
  if (!config.save()) std::abort();
  Config reloaded(folder);
  if (reloaded.values() != config.values()) std::abort();
  return 0;
}
