// Choosing the BIOS: a retail BIOS dump named by the user, verified by its SHA-1, or the built-in one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "build_config.h"

namespace quillmere {

inline constexpr std::size_t retail_bios_size = 16384;

struct BiosChoice {
  bool ok = false;
  std::vector<std::uint8_t> bytes;  // the 16384 verified bytes when ok
  std::string message;              // why a named file was refused; empty when ok or when none is named
};

// True when `bytes` are exactly 16384 bytes whose lowercase hexadecimal SHA-1 is `expected_sha1`.
bool verify_bios(std::span<const std::uint8_t> bytes, std::string_view expected_sha1 = build::retail_bios_sha1);

// The file named on the command line (`option_path`, when non-empty) or else by the "bios.path"
// setting (`setting_path`, UTF-8), read and verified. Neither named: not ok with an empty message.
BiosChoice choose_bios(const std::filesystem::path& option_path, std::string_view setting_path,
                       std::string_view expected_sha1 = build::retail_bios_sha1);

}  // namespace quillmere
