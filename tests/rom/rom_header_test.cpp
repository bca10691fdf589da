/*
 * Pins down the expected header's bytes, the rule by which a header counts as valid, and the
 * wording of sizes, using small values that can be checked by hand.
 */
#include "rom/rom_header.h"
#include "rom/rom_repair.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace quillmere {
namespace {

TEST(RomHeader, ExpectedHeaderIsTheSupportedCartridgesBytes) {
  // Written out by hand; the complement 0x40 was worked out on paper from the other bytes.
  const RomHeader bytes = {'K', 'E', 'S',  'T', 'R', 'E', 'L', 'G', 'L', 'E', 'N', 'X', 'K', '7',  'Q', 'E',
                           '0', '1', 0x96, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0x40, 0,   0};
  EXPECT_EQ(expected_header, bytes);
  EXPECT_TRUE(header_ok(expected_header));
}

TEST(RomHeader, HeaderOkChecksTheFixedByteAndTheComplement) {
  struct Case {
    const char* what;
    std::size_t offset;  // into the header; 32 = no change
    std::uint8_t value;
    bool ok;
  };
  const Case cases[] = {
      {"unchanged", 32, 0, true},
      {"title changed, complement left as it was", 11, 'Y', false},
      {"complement off by one", 0x1D, 0x41, false},
      {"fixed byte 0x97", 0x12, 0x97, false},
      {"reserved bytes after the complement are not covered", 0x1E, 0xFF, true},
  };
  for (const Case& c : cases) {
    RomHeader header = expected_header;
    // Offset 32 equals the header's size, so the unchanged case skips the write instead of running
    // past the array.
    if (c.offset < header.size()) header[c.offset] = c.value;
    EXPECT_EQ(header_ok(header), c.ok) << c.what;
  }

  RomHeader retitled = expected_header;
  retitled[11] = 'Y';
  retitled[0x1D] = 0x3F;  // one more in the sum, one less in the complement
  EXPECT_TRUE(header_ok(retitled));

  RomHeader fixed_byte_only{};
  fixed_byte_only[0x12] = 0x96;
  fixed_byte_only[0x1D] = 0x51;  // 0 - 0x96 - 0x19 mod 256
  EXPECT_TRUE(header_ok(fixed_byte_only));
  // With zeros throughout, the fixed byte is 0 instead of 0x96, so an empty header is not valid.
  EXPECT_FALSE(header_ok(RomHeader{}));
  // One byte short of a header: the length itself is refused, although these 31 bytes include the
  // fixed byte and the complement.
  EXPECT_FALSE(header_ok(std::span(expected_header).first(31)));
}

// A unit is used only when it divides the size without remainder. 1049600 is 1025 times 1024 but
// no whole number of MiB, so it reads "1025 KiB"; 1536 is no whole number of KiB and stays in
// bytes. Zero divides by the largest unit and gives "0 MiB".
TEST(RomHeader, FormatSizeUsesTheLargestExactUnit) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {16777216, "16 MiB"}, {4194304, "4 MiB"}, {1048576, "1 MiB"},   {1049600, "1025 KiB"},
      {3072, "3 KiB"},      {1024, "1 KiB"},    {1536, "1536 bytes"}, {4194204, "4194204 bytes"},
      {512, "512 bytes"},   {1, "1 bytes"},     {0, "0 MiB"},         {34359738368, "32768 MiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;
}

}  // namespace
}  // namespace quillmere
