// SHA-256 (FIPS 180-4): proves that a downloaded update is the file the release published.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace quillmere {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256() { reset(); }
  void reset();
  void update(std::span<const std::uint8_t> bytes);
  // Pads and returns the digest; call reset() before hashing another message.
  Sha256Digest finish();

 private:
  void compress(const std::uint8_t* block);
  std::array<std::uint32_t, 8> state_{};
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_size_ = 0;
};

// 64 lowercase hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
// The whole file read in 65536-byte pieces, so memory use does not grow with the file; empty when the
// file can't be read.
std::string sha256_file_hex(const std::filesystem::path& path);

}  // namespace quillmere
