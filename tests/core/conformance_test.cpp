// The public gba-tests ROMs (../shared/testroms): each leaves the number of its first failed test in
// r12, 0 when every test passed. Skipped when the folder is absent.
#include <gtest/gtest.h>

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
  const auto path = testrom_path(GetParam());
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "public test ROM not found: " << path;
  auto m = run_test_rom(GetParam(), 300);
  // The ROM shows its verdict in display mode 4 once every test has run.
  ASSERT_EQ(m->io[0] & 7, 4) << "the ROM did not finish: " << m->status_line();
  EXPECT_EQ(m->cpu.r[12], 0u) << "first failed test: " << m->cpu.r[12] << "\n" << m->status_line();
}

INSTANTIATE_TEST_SUITE_P(GbaTests, Conformance,
                         ::testing::Values("gba-tests/arm/arm.gba", "gba-tests/thumb/thumb.gba",
                                           "gba-tests/memory/memory.gba"),
                         rom_name);

// bios.gba probes the protected BIOS area; its later tests assume the real BIOS's code layout, so
// where it stops on the built-in BIOS is reported, not judged.
TEST(ConformanceInformative, BiosRomStopsAt) {
  const char* rom = "gba-tests/bios/bios.gba";
  if (!std::filesystem::exists(testrom_path(rom))) GTEST_SKIP() << "public test ROM not found";
  auto m = run_test_rom(rom, 300);
  ASSERT_EQ(m->io[0] & 7, 4) << "the ROM did not finish: " << m->status_line();
  std::cout << "bios.gba on the built-in BIOS: r12 = " << m->cpu.r[12] << " (0 = all passed)\n";
  RecordProperty("first_failed_test", static_cast<int>(m->cpu.r[12]));
}

}  // namespace
}  // namespace quillmere::test
