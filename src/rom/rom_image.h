// Reading a ROM file, repairing it and telling whether it is the supported image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

inline constexpr std::uint64_t min_rom_file_size = 192;       // just enough for the header
inline constexpr std::uint64_t max_rom_file_size = 33554944;  // 32 MiB plus a 512-byte copier header

struct RomImage {
  std::vector<std::uint8_t> bytes;  // as mapped into cartridge space, after repairs
  std::string title;                // header 0xA0-0xAB up to the first zero byte
  std::string game_code;            // header 0xAC-0xAF up to the first zero byte
  std::string maker_code;           // header 0xB0-0xB1 up to the first zero byte
  std::uint8_t version = 0;         // 0xBC, the revision
  std::uint8_t complement = 0;      // 0xBD
  bool header_valid = false;        // header_ok of the final bytes
  std::string sha1;                 // the pinned fingerprint when repairs produced it, else raw_sha1
  bool accepted = false;            // this is the supported image: callers test this, not load ok
  bool unpinned = false;            // the build pins no fingerprint; acceptance came from the header
  std::string repairs;              // repairs made, joined with "; "; empty when none
  std::string raw_sha1;             // SHA-1 of the file exactly as read
  std::string other_release;        // "a European release" / "a Japanese release" / empty
};

struct RomLoadResult {
  bool ok = false;
  std::string error;       // the first failing step, when not ok
  std::string unreadable;  // why a regular file could not be read (no permission, an I/O error); else empty
  RomImage image;          // filled as far as loading got (identity even when the header check failed)
};

// A known release of the game that is not the supported one.
struct OtherRelease {
  std::string_view game_code;  // matched against the header's game code when sha1 is empty
  std::string_view sha1;       // matched against the raw SHA-1 when non-empty
  std::string_view description;
};

// Checked in order; the first matching row names the release.
inline constexpr OtherRelease other_releases[] = {
    {"K7QP", "", "a European release"},
    {"K7QJ", "", "a Japanese release"},
};

// Reads, repairs and identifies the file against the build's pinned fingerprint.
RomLoadResult load_rom(const std::filesystem::path& path);

// The same against `pinned_sha1` (40 lowercase hex digits, or empty to accept the supported
// cartridge by its header: game code K7QE, revision 0, exactly 16 MiB).
RomLoadResult load_rom(const std::filesystem::path& path, std::string_view pinned_sha1);

}  // namespace quillmere
