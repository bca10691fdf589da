// Whole-file reads and crash-safe whole-file writes for user data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace quillmere {

// Writes `bytes` to `path` + ".tmp" (binary, truncating) and, only when every byte reached
// the file and it closed cleanly, renames it over `path`. On any failure returns false and
// leaves `path` exactly as it was; the ".tmp" file may be left behind.
bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The whole file as bytes, or nothing when it cannot be opened or read (a missing file, anything
// but a regular file, a read error). An empty file reads as an empty vector.
std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path);

}  // namespace quillmere
