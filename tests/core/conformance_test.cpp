// The public gba-tests ROMs (../shared/testroms): each leaves the number of its first failed test in
// r12, 0 when every test passed. Skipped when the folder is absent.
#include <gtest/gtest.h>

#include "core_test_support.h"

namespace quillmere::test {
namespace {

class Conformance : public ::testing::TestWithParam<const char*> {};

TEST_P(Conformance, LeavesZeroInR12) {
  const auto path = testrom_path(GetParam());
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "public test ROM not found: " << path;
  auto m = Machine::create(read_bytes(path), {});
  // A few million instructions run every test; the ROM then waits for VBlank in its idle loop.
  for (int i = 0; i < 4000000; ++i) {
    cpu_step(*m);
    advance_lines(*m, m->cpu.step_cycles);
  }
  // The ROM shows its verdict in display mode 4 once every test has run.
  ASSERT_EQ(m->io[0] & 7, 4) << "the ROM did not finish: " << m->status_line();
  EXPECT_EQ(m->cpu.r[12], 0u) << "first failed test: " << m->cpu.r[12] << "\n" << m->status_line();
}

std::string rom_name(const ::testing::TestParamInfo<const char*>& param) {
  const std::string path = param.param;
  const auto slash = path.find('/') + 1;
  return path.substr(slash, path.find('/', slash) - slash);  // "arm", "thumb", "memory"
}

INSTANTIATE_TEST_SUITE_P(GbaTests, Conformance,
                         ::testing::Values("gba-tests/arm/arm.gba", "gba-tests/thumb/thumb.gba",
                                           "gba-tests/memory/memory.gba"),
                         rom_name);

}  // namespace
}  // namespace quillmere::test
