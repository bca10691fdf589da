// Screenshots as files: PNGs holding exactly the picture, under names of their own time that never
// replace an older picture, and a failure that says why.
#include "app/screenshot.h"
#include "support/png_read.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace quillmere {
namespace {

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
  const test::PngPicture back = test::read_png(written[0]);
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
