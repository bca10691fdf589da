/*
 * Writes BMP and WAV files into a temporary folder, reads them back as raw bytes and checks header
 * fields, pixels and samples at fixed offsets. Each test asserts that the write succeeded and that
 * the size is exact before it indexes the bytes, so a short file stops the test instead of being
 * read past its end.
 */
#include "base/media_files.h"
#include "support/read_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace quillmere {
namespace {

// Needs at + 3 to be inside the vector, as nothing here checks it. The top byte is widened to
// unsigned first because a byte promotes to int, where a shift by 24 could reach the sign bit.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

std::filesystem::path temp_file(const char* name) {
  const auto folder = std::filesystem::temp_directory_path() / "quillmere-tests" / "media";
  std::filesystem::create_directories(folder);
  return folder / name;
}

TEST(WriteBmp, FullFrameLayout) {
  std::vector<std::uint16_t> frame(240 * 160, 0);
  frame[0] = 0x001F;                   // red, top-left
  frame[239] = 0x83E0;                 // green with bit 15 set, top-right
  frame[159 * 240] = 0x7C00 | 0x0210;  // blue 31, green 16, red 16, bottom-left
  const auto path = temp_file("frame.bmp");
  ASSERT_TRUE(write_bmp(path, frame, 240, 160));
  const auto b = test::read_bytes(path);
  ASSERT_EQ(b.size(), 54u + 720u * 160u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), 54u + 720u * 160u);
  EXPECT_EQ(le32(b, 10), 54u);
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 18), 240u);
  // A negative height marks a BMP stored top row first, which is why frame[0] is expected right
  // after the header.
  EXPECT_EQ(std::int32_t(le32(b, 22)), -160);
  EXPECT_EQ(b[26] | b[27] << 8, 1);
  EXPECT_EQ(b[28] | b[29] << 8, 24);
  EXPECT_EQ(le32(b, 34), 720u * 160u);
  // Pixels are blue, green, red; 31 widens to 255 and 16 to 132.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54, b.begin() + 57), (std::vector<std::uint8_t>{0, 0, 255}));
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54 + 239 * 3, b.begin() + 57 + 239 * 3),
            (std::vector<std::uint8_t>{0, 255, 0}));
  const std::size_t bottom = 54 + 159 * 720;
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + long(bottom), b.begin() + long(bottom) + 3),
            (std::vector<std::uint8_t>{255, 132, 132}));
}

TEST(WriteBmp, RowsArePaddedToFourBytes) {
  const std::vector<std::uint16_t> pixels(3 * 2, 0x7FFF);
  const auto path = temp_file("narrow.bmp");
  ASSERT_TRUE(write_bmp(path, pixels, 3, 2));
  const auto b = test::read_bytes(path);
  // Three pixels take 9 bytes, padded to 12 a row, so the second row starts at 54 + 12.
  ASSERT_EQ(b.size(), 54u + 12u * 2u);
  EXPECT_EQ(b[54 + 9], 0);  // padding after the three pixels of the first row
  EXPECT_EQ(b[54 + 12], 255);
  EXPECT_FALSE(write_bmp(path, pixels, 4, 2));  // fewer pixels than the size says
  // temp_file creates only the parent folder, so missing-folder does not exist and the write must
  // report failure.
  EXPECT_FALSE(write_bmp(temp_file("missing-folder") / "x.bmp", pixels, 3, 2));
}

TEST(WriteWav, HeaderAndSamples) {
  const std::vector<std::int16_t> samples = {-24576, 24576, 1, -1};
  const auto path = temp_file("sound.wav");
  ASSERT_TRUE(write_wav(path, samples));
  const auto b = test::read_bytes(path);
  ASSERT_EQ(b.size(), 44u + 8u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le32(b, 4), 8u + 36u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(b[20] | b[21] << 8, 1);
  EXPECT_EQ(b[22] | b[23] << 8, 2);
  EXPECT_EQ(le32(b, 24), 32768u);
  // Bytes per second: 32768 frames of 2 channels x 2 bytes.
  EXPECT_EQ(le32(b, 28), 131072u);
  EXPECT_EQ(b[32] | b[33] << 8, 4);
  EXPECT_EQ(b[34] | b[35] << 8, 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(le32(b, 40), 8u);
  EXPECT_EQ(std::int16_t(b[44] | b[45] << 8), -24576);
  // The fourth sample sits at 44 + 3 x 2; the cast turns 0xFFFF back into -1.
  EXPECT_EQ(std::int16_t(b[50] | b[51] << 8), -1);
}

}  // namespace
}  // namespace quillmere
