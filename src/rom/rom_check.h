// The user-facing verdict on a ROM file: the one message the user sees when it cannot run.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "rom/rom_image.h"

namespace quillmere {

struct RomVerdict {
  bool ok = false;
  std::string message;         // shown to the user when not ok; empty when ok
  std::filesystem::path path;  // the file's absolute path
  RomImage image;              // its sha1 names the battery save and the rom.sha1 setting
};

// Checks the file against the build's pinned fingerprint.
RomVerdict check_rom(const std::filesystem::path& path);

// The same against `pinned_sha1` (empty: accept by header, as in load_rom).
RomVerdict check_rom(const std::filesystem::path& path, std::string_view pinned_sha1);

}  // namespace quillmere
