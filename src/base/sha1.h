// SHA-1 (FIPS 180-4) over byte ranges: identifies ROM images and BIOS dumps by fingerprint.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace quillmere {

using Sha1Digest = std::array<std::uint8_t, 20>;

// Incremental hasher: reset / update (any number of times, any chunk sizes) / finish. OpenSSL's
// libcrypto does the hashing (with the CPU's SHA instructions where it has them: a 16 MiB image is
// hashed before the first frame), straight from the caller's buffer. A copy forks a hash that
// shares a common prefix.
class Sha1 {
 public:
  Sha1();
  Sha1(const Sha1& other);
  Sha1& operator=(const Sha1& other);
  Sha1(Sha1&&) noexcept = default;
  Sha1& operator=(Sha1&&) noexcept = default;
  ~Sha1();

  void reset();
  void update(std::span<const std::uint8_t> bytes);
  // Pads and returns the digest; call reset() before hashing another message.
  Sha1Digest finish();

 private:
  struct ContextFree {
    void operator()(void* context) const;
  };
  std::unique_ptr<void, ContextFree> context_;  // an EVP_MD_CTX, kept out of this header
};

Sha1Digest sha1(std::span<const std::uint8_t> bytes);

// The fingerprint as 40 lowercase hexadecimal digits.
std::string sha1_hex(std::span<const std::uint8_t> bytes);

// Any byte string (such as a digest) as lowercase hexadecimal, two digits per byte.
std::string lowercase_hex(std::span<const std::uint8_t> bytes);

}  // namespace quillmere
