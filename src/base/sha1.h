// SHA-1 (FIPS 180-4) over byte ranges: identifies ROM images and BIOS dumps by fingerprint.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quillmere {

using Sha1Digest = std::array<std::uint8_t, 20>;

// Incremental hasher: reset / update (any number of times, any chunk sizes) / finish.
// Whole 64-byte blocks are compressed straight from the caller's buffer, so hashing a
// 16 MiB image neither copies nor allocates. The object is plain data and may be copied
// to fork a hash that shares a common prefix.
class Sha1 {
 public:
  Sha1() { reset(); }

  void reset();
  void update(std::span<const std::uint8_t> bytes);
  // Pads and returns the digest; call reset() before hashing another message.
  Sha1Digest finish();

 private:
  std::array<std::uint32_t, 5> state_{};
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_size_ = 0;
};

Sha1Digest sha1(std::span<const std::uint8_t> bytes);

// The fingerprint as 40 lowercase hexadecimal digits.
std::string sha1_hex(std::span<const std::uint8_t> bytes);

// Any byte string (such as a digest) as lowercase hexadecimal, two digits per byte.
std::string lowercase_hex(std::span<const std::uint8_t> bytes);

}  // namespace quillmere
