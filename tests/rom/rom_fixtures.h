// Synthetic cartridge images and scratch folders for the ROM intake tests. Nothing here is
// game data: the "supported" image is pseudo-random bytes under the supported header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t mib = 1048576;

// 16 MiB: 12 MiB of pseudo-random content carrying the supported header, then 4 MiB of
// 0xFF (the usual erased-flash tail). Built once per test program.
const Bytes& supported_image();
const std::string& supported_sha1();

// The same content with a 4 MiB tail of zeros instead.
const Bytes& zero_tail_image();
const std::string& zero_tail_sha1();

// `size` bytes of pseudo-random content under a valid header with these fields.
Bytes small_rom(std::size_t size, std::string_view title, std::string_view game_code, std::uint8_t version);

// Sets header fields in place and recomputes the complement so the header stays valid.
void set_game_code(Bytes& image, std::string_view game_code);
void set_version(Bytes& image, std::uint8_t version);

// Overwrites the title without fixing the complement, as a hand-edited dump would.
void patch_title(Bytes& image, std::string_view title);

// A 512-byte header as written by backup devices: a few size and mode bytes, then zeros.
Bytes copier_header();

Bytes concat(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
Bytes prefix(std::span<const std::uint8_t> bytes, std::size_t size);

void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A fresh folder under the test temp dir, named after the running test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Changes the working folder for the life of the object.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace quillmere::test
