// Screenshots as files: PNGs holding exactly the picture, under names of their own time that never
// replace an older picture, and a failure that says why.
#include "app/screenshot.h"
#include "support/read_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

namespace quillmere {
namespace {

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Reads back the kind of PNG the program writes (8-bit RGB, unfiltered rows, one IDAT).
RgbPicture read_png(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = test::read_bytes(path);
  RgbPicture picture;
  std::vector<std::uint8_t> idat;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t size = be32(bytes, at);
    const std::string type(bytes.begin() + std::ptrdiff_t(at + 4), bytes.begin() + std::ptrdiff_t(at + 8));
    if (type == "IHDR") {
      picture.width = int(be32(bytes, at + 8));
      picture.height = int(be32(bytes, at + 12));
    }
    if (type == "IDAT")
      idat.insert(idat.end(), bytes.begin() + std::ptrdiff_t(at + 8), bytes.begin() + std::ptrdiff_t(at + 8 + size));
    at += 12 + size;
  }
  std::vector<std::uint8_t> rows(std::size_t(picture.height) * (1 + std::size_t(picture.width) * 3));
  uLongf length = uLongf(rows.size());
  if (uncompress(rows.data(), &length, idat.data(), uLong(idat.size())) != Z_OK || length != rows.size()) return {};
  for (int y = 0; y < picture.height; ++y) {
    const auto row = rows.begin() + std::ptrdiff_t(y) * (1 + picture.width * 3) + 1;
    picture.rgb.insert(picture.rgb.end(), row, row + picture.width * 3);
  }
  return picture;
}

RgbPicture gradient(int width, int height) {
  RgbPicture picture{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.rgb.insert(picture.rgb.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)});
  return picture;
}

TEST(Screenshot, APngOfThePictureUnderANameOfItsOwnThatNeverReplacesAnother) {
  const std::filesystem::path folder = test::fresh_folder() / "Pictures" / "Quillmere";
  const RgbPicture picture = gradient(720, 480);
  std::tm when{};
  when.tm_year = 127;
  when.tm_mon = 0;
  when.tm_mday = 4;
  when.tm_hour = 23;
  when.tm_min = 45;
  when.tm_sec = 12;
  when.tm_isdst = -1;
  const std::time_t time = std::mktime(&when);

  std::vector<std::filesystem::path> written;
  for (int i = 0; i < 3; ++i) {
    const ScreenshotResult result = save_screenshot(picture, folder, time);
    ASSERT_TRUE(result.ok) << result.why;
    written.push_back(result.path);
  }
  EXPECT_EQ(written[0].filename(), "Quillmere 2027-01-04 23-45-12.png");
  EXPECT_EQ(written[1].filename(), "Quillmere 2027-01-04 23-45-12 (2).png");
  EXPECT_EQ(written[2].filename(), "Quillmere 2027-01-04 23-45-12 (3).png");
  const RgbPicture back = read_png(written[0]);
  EXPECT_EQ(back.width, 720);
  EXPECT_EQ(back.height, 480);
  EXPECT_TRUE(back.rgb == picture.rgb) << "the PNG does not hold the picture";
}

// A pictures folder that cannot take the picture: read-only (only for a user whose permissions
// count), or a file where the folder should be (for anyone).
TEST(Screenshot, APicturesFolderThatCannotTakeItSaysWhy) {
  const std::filesystem::path home = test::fresh_folder();
  const std::filesystem::path read_only = home / "ReadOnly";
  std::filesystem::create_directories(read_only);
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::filesystem::path a_file = home / "AFile";
  test::write_text(a_file, "not a folder");
  struct Case {
    std::filesystem::path pictures;
    const char* reason;
    bool for_root;
  };
  const Case cases[] = {{read_only, "Permission denied", false}, {a_file, "Not a directory", true}};
  for (const Case& c : cases) {
    if (geteuid() == 0 && !c.for_root) continue;  // root writes into read-only folders
    const ScreenshotResult result = save_screenshot(gradient(8, 8), c.pictures / "Quillmere", std::time(nullptr));
    EXPECT_FALSE(result.ok) << c.pictures;
    EXPECT_NE(result.why.find(c.reason), std::string::npos) << result.why;
    EXPECT_NE(result.why.find((c.pictures / "Quillmere").string()), std::string::npos) << result.why;
  }
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_all);
}

TEST(Screenshot, TheNoticeGetsASmallCopy) {
  const RgbaThumbnail small = thumbnail_of(gradient(960, 640), 240);
  EXPECT_EQ(small.width, 240);
  EXPECT_EQ(small.height, 160);
  ASSERT_EQ(small.rgba.size(), 240u * 160u * 4u);
  // Pixel (10, 5) comes from (40, 20) of the picture.
  EXPECT_EQ(small.rgba[(5 * 240 + 10) * 4], 40);
  EXPECT_EQ(small.rgba[(5 * 240 + 10) * 4 + 1], 20);
  EXPECT_EQ(small.rgba[(5 * 240 + 10) * 4 + 3], 255);
}

}  // namespace
}  // namespace quillmere
