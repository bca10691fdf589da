// The public gba-tests ROMs (../shared/testroms): each leaves the number of its first failed test in
// r12, 0 when every test passed. Skipped when the folder is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core_test_support.h"

namespace quillmere::test {
namespace {

std::unique_ptr<Machine> run_test_rom(const std::string& relative, int frames) {
  auto m = Machine::create(read_bytes(testrom_path(relative)), {});
  for (int i = 0; i < frames; ++i) m->run_frame();
  return m;
}

std::string rom_name(const ::testing::TestParamInfo<const char*>& test_info) {
  static const char* const names[] = {"Arm", "Thumb", "Memory"};
  return names[test_info.index];
}

class Conformance : public ::testing::TestWithParam<const char*> {};

TEST_P(Conformance, LeavesZeroInR12) {
  QUILLMERE_NEEDS_TESTROM(testrom_path(GetParam()));
  auto m = run_test_rom(GetParam(), 300);
  // The ROM shows its verdict in display mode 4 once every test has run.
  ASSERT_EQ(m->io[0] & 7, 4) << "the ROM did not finish: " << m->status_line();
  EXPECT_EQ(m->cpu.r[12], 0u) << "first failed test: " << m->cpu.r[12] << "\n" << m->status_line();
}

INSTANTIATE_TEST_SUITE_P(GbaTests, Conformance,
                         ::testing::Values("gba-tests/arm/arm.gba", "gba-tests/thumb/thumb.gba",
                                           "gba-tests/memory/memory.gba"),
                         rom_name);

// The picture ROMs draw a fixed scene; check its shape rather than every pixel.
std::set<u16> colours_of(const Machine& m) {
  std::set<u16> colours;
  for (u16 p : m.frame_buffer) colours.insert(p & 0x7FFF);
  return colours;
}

bool columns_are_uniform(const Machine& m) {
  for (u32 y = 1; y < screen_height; ++y)
    for (u32 x = 0; x < screen_width; ++x)
      if ((m.frame_buffer[y * screen_width + x] & 0x7FFF) != (m.frame_buffer[x] & 0x7FFF)) return false;
  return true;
}

TEST(ConformancePictures, HelloShadesAndStripes) {
  for (const char* rom : {"gba-tests/ppu/hello.gba", "gba-tests/ppu/shades.gba", "gba-tests/ppu/stripes.gba"})
    QUILLMERE_NEEDS_TESTROM(testrom_path(rom));

  auto hello = run_test_rom("gba-tests/ppu/hello.gba", 100);
  EXPECT_EQ(colours_of(*hello), (std::set<u16>{0x0000, 0x7FFF})) << "white text on black";
  const auto lit = std::count_if(std::begin(hello->frame_buffer), std::end(hello->frame_buffer),
                                 [](u16 p) { return (p & 0x7FFF) == 0x7FFF; });
  EXPECT_GT(lit, 100);
  EXPECT_LT(lit, 2000);

  // Fifteen shades of blue, darkest on the left, each a band of whole columns.
  auto shades = run_test_rom("gba-tests/ppu/shades.gba", 100);
  EXPECT_TRUE(columns_are_uniform(*shades));
  EXPECT_EQ(colours_of(*shades).size(), 15u);
  for (u32 x = 1; x < screen_width; ++x) {
    const u16 left = shades->frame_buffer[x - 1] & 0x7FFF, right = shades->frame_buffer[x] & 0x7FFF;
    EXPECT_EQ(right & 0x3FF, 0) << "only blue at column " << x;
    EXPECT_GE(right >> 10, left >> 10) << "column " << x;
  }

  // Two colours in vertical stripes that alternate.
  auto stripes = run_test_rom("gba-tests/ppu/stripes.gba", 100);
  EXPECT_TRUE(columns_are_uniform(*stripes));
  EXPECT_EQ(colours_of(*stripes).size(), 2u);
  EXPECT_NE(stripes->frame_buffer[0], stripes->frame_buffer[8]);
  EXPECT_EQ(stripes->frame_buffer[0], stripes->frame_buffer[16]);
}

// bios.gba probes the protected BIOS area; its later tests assume the real BIOS's code layout, so
// where it stops on the built-in BIOS is reported, not judged.
TEST(ConformanceInformative, BiosRomStopsAt) {
  const char* rom = "gba-tests/bios/bios.gba";
  QUILLMERE_NEEDS_TESTROM(testrom_path(rom));
  auto m = run_test_rom(rom, 300);
  ASSERT_EQ(m->io[0] & 7, 4) << "the ROM did not finish: " << m->status_line();
  std::cout << "bios.gba on the built-in BIOS: r12 = " << m->cpu.r[12] << " (0 = all passed)\n";
  RecordProperty("first_failed_test", static_cast<int>(m->cpu.r[12]));
}

TEST(Testroms, MissingOnesSkipUnlessRequired) {
  EXPECT_EQ(when_testrom_missing(nullptr), MissingTestrom::skip);
  EXPECT_EQ(when_testrom_missing(""), MissingTestrom::skip);
  EXPECT_EQ(when_testrom_missing("0"), MissingTestrom::skip);
  EXPECT_EQ(when_testrom_missing("1"), MissingTestrom::fail);
}

}  // namespace
}  // namespace quillmere::test
