/*
 * Checks the SHA-1 code against known digests and against itself. The one-shot functions take a
 * whole message, while a Sha1 object takes it in pieces through update and gives the digest at
 * finish. Since the digest must not depend on how the message was cut, the same data is fed in
 * many chunk sizes that fall differently on the 64-byte blocks.
 */
#include "base/sha1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {
namespace {

// The span only borrows the characters, so the text must outlive the call that uses it.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The message is an owning string so that rows can build runs of a given length; the digest is
// lowercase hex.
struct Vector {
  std::string message;
  const char* digest;
};

// FIPS 180 example messages, plus lengths that end right around the 55/56/64-byte
// padding boundaries (reference digests from an independent implementation).
TEST(Sha1, MatchesPublishedDigests) {
  const Vector vectors[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
       "nopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {std::string(57, 'a'), "f08f24908d682555111be7ff6f004e78283d989a"},
      {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
      {std::string(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
      {std::string(120, 'a'), "f34c1488385346a55709ba056ddd08280dd4c6d6"},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(sha1_hex(as_bytes(v.message)), v.digest) << "message length " << v.message.size();
  }
}

TEST(Sha1, OneMillionLetterAFedInUnevenChunks) {
  const std::string million(1000000, 'a');
  Sha1 hasher;
  std::size_t offset = 0;
  // Chunk sizes run 1, 4, 13, 40, 121, 364, then 1092 % 1009 + 1 = 84. The added 1 keeps them
  // above zero, so the loop always advances.
  for (std::size_t chunk = 1; offset < million.size(); chunk = chunk * 3 % 1009 + 1) {
    const std::size_t take = std::min(chunk, million.size() - offset);
    hasher.update(as_bytes(std::string_view(million).substr(offset, take)));
    offset += take;
  }
  EXPECT_EQ(lowercase_hex(hasher.finish()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(sha1_hex(as_bytes(million)), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, IncrementalEqualsOneShotForEveryChunkSize) {
  std::vector<std::uint8_t> data(1000);
  // A fixed seed gives the same bytes on every run. The unsigned product wraps by design, and the
  // top byte is taken because the low bits of such a generator repeat quickly.
  std::uint32_t x = 12345;
  for (auto& byte : data) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(x >> 24);
  }
  const Sha1Digest whole = sha1(data);
  // Sizes just below, at and above 64 leave a block partly filled, exactly full or overrun; 999
  // leaves one last byte for a second update.
  for (std::size_t chunk : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 999u}) {
    Sha1 hasher;
    for (std::size_t offset = 0; offset < data.size(); offset += chunk) {
      hasher.update(std::span(data).subspan(offset, std::min(chunk, data.size() - offset)));
    }
    EXPECT_EQ(hasher.finish(), whole) << "chunk size " << chunk;
  }
}

TEST(Sha1, ResetStartsANewMessageAndCopiesForkAPrefix) {
  Sha1 hasher;
  hasher.update(as_bytes("some earlier message"));
  hasher.finish();
  // Drops the finished message, so the digests below cover only what is added from here on.
  hasher.reset();
  hasher.update(as_bytes("ab"));
  // The copy takes the state after "ab" with it. From there both objects go on separately, one to
  // "abc" and the other to the 56-letter message, and neither may disturb the other.
  Sha1 fork = hasher;
  hasher.update(as_bytes("c"));
  fork.update(as_bytes("cdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"));
  EXPECT_EQ(lowercase_hex(hasher.finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(lowercase_hex(fork.finish()), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(Sha1, HexRendersEveryNibbleInLowercase) {
  // 0x00 and 0x09 show that leading zeros are kept, and 0x09 beside 0x0a covers the step from
  // digits to letters.
  const std::uint8_t bytes[] = {0x00, 0x09, 0x0a, 0xf0, 0xff, 0x5c};
  EXPECT_EQ(lowercase_hex(bytes), "00090af0ff5c");
}

}  // namespace
}  // namespace quillmere
