// The save-state file: a small header (ROM fingerprint, creator, time, play time, label) followed by
// the thumbnail and the machine snapshot, each as a blob stored raw or zlib-compressed; and the PNG
// copy of the thumbnail written beside it.
#pragma once

#include "core/output_format.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

inline constexpr int thumbnail_width = int(screen_width);
inline constexpr int thumbnail_height = int(screen_height);
inline constexpr std::size_t thumbnail_pixels = std::size_t(thumbnail_width) * thumbnail_height;
inline constexpr std::size_t thumbnail_bytes = thumbnail_pixels * 2;
inline constexpr std::size_t state_snapshot_limit = 8388608;
inline constexpr std::size_t state_label_stored = 200;
// The most a valid state file can hold up to the end of its snapshot: the longest header the reader
// accepts and both blobs at their largest stored size. Reading more than this is never needed.
inline constexpr std::size_t state_header_limit = 8 + 4 + (4 + 64) * 2 + 8 + 8 + 4 + 256;
inline constexpr std::size_t state_preview_limit = state_header_limit + 12 + thumbnail_bytes + 1024;
inline constexpr std::size_t state_file_limit = state_preview_limit + 12 + state_snapshot_limit + 1024;

inline constexpr const char* state_not_ours = "Not a Quillmere save state file.";
inline constexpr const char* state_other_version = "This save state file is from a different version of Quillmere.";
inline constexpr const char* state_damaged = "The save state file is damaged.";

// Everything in a state file but the snapshot's meaning. `blobs_offset` is where the thumbnail blob
// starts, so a relabelled file can carry the blobs over untouched.
struct StateFile {
  std::string rom_sha1;
  std::string creator;
  std::uint64_t saved_at = 0;
  std::uint64_t play_frames = 0;
  std::string label;
  std::vector<std::uint16_t> thumbnail;  // 240 x 160, GBA colour
  std::vector<std::uint8_t> snapshot;    // only when asked for
  std::size_t blobs_offset = 0;
  std::size_t end_offset = 0;  // just past the snapshot blob; only when the snapshot was read
};

// The header fields in file order, up to the blobs.
std::vector<std::uint8_t> build_state_header(const std::string& rom_sha1, const std::string& creator,
                                             std::uint64_t saved_at, std::uint64_t play_frames,
                                             const std::string& label);

// A whole state file; the label is cut to its first 200 bytes.
std::vector<std::uint8_t> build_state_file(const std::string& rom_sha1, std::uint64_t saved_at,
                                           std::uint64_t play_frames, const std::string& label,
                                           std::span<const std::uint16_t> thumbnail,
                                           std::span<const std::uint8_t> snapshot);

// Reads a state file; the snapshot blob is read only when `want_snapshot`. Bytes after the snapshot
// are ignored. On failure `message`, when
// given, receives why.
bool parse_state_file(std::span<const std::uint8_t> bytes, bool want_snapshot, StateFile& out,
                      std::string* message = nullptr);

// The thumbnail as a 240 x 160 RGB PNG, and written to a file (atomically).
std::vector<std::uint8_t> encode_png(std::span<const std::uint16_t> thumbnail);
bool write_png(const std::filesystem::path& path, std::span<const std::uint16_t> thumbnail);

// GBA 5-bit colour channel to 8 bits.
inline std::uint8_t expand_channel(unsigned c) { return std::uint8_t((c << 3) | (c >> 2)); }

// "H:MM:SS" of emulated time for a frame count.
std::string format_play_time(std::uint64_t play_frames);

}  // namespace quillmere
