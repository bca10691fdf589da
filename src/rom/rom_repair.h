// Repairs of the usual defects of home-made dumps, kept only when they produce the exact
// image a fingerprint names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rom/rom_header.h"

namespace quillmere {

inline constexpr std::size_t copier_header_size = 512;

// "16 MiB", "3 KiB" or "1536 bytes": the largest unit that divides `byte_count` exactly.
std::string format_size(std::uint64_t byte_count);

// A backup-device header of 512 bytes in front of the image: the file is at least 704 bytes,
// the header at 0 is bad, and the header at 512 is good or the size is 512 past a KiB boundary.
bool has_copier_header(std::span<const std::uint8_t> bytes);

struct RepairResult {
  bool matched = false;
  std::vector<std::uint8_t> bytes;  // the matching image (only when matched)
  std::string description;          // the repairs made, joined with "; "; empty for none
};

// Looks for the image whose SHA-1 is `expected_sha1` among: the bytes as they are; without a
// copier header; cut or padded (0xFF, then 0x00) to `target_size`; each with `header` restored.
// Candidates are hashed in place, so only the match is ever copied. An empty `expected_sha1`
// matches nothing. `bytes_sha1` may pass the SHA-1 of `bytes` when the caller already has it.
RepairResult repair_dump(std::span<const std::uint8_t> bytes, std::string_view expected_sha1, std::size_t target_size,
                         const RomHeader& header, std::string_view bytes_sha1 = {});

}  // namespace quillmere
