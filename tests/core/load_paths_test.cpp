// Loads whose address no direct-access page covers start over on the full bus path: I/O registers,
// the BIOS latch, the cartridge bus beyond the ROM. Each load form must still read the right value
// and charge its bus cost exactly once.
#include <gtest/gtest.h>

#include <string>

#include "core_test_support.h"

namespace quillmere::test {
namespace {

struct LoadCase {
  const char* name;
  bool thumb;
  u32 op;
  u32 r1;  // base register (r1, or SP for the SP-relative form)
  u32 expected;
  u32 cycles;  // bus cost + 1 internal cycle; the fetch is not part of execute_*
};

class LoadsOffThePages : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadsOffThePages, ReadThroughTheFullPath) {
  const LoadCase& c = GetParam();
  auto m = machine_with_code({0xEAFFFFFE});  // runs from the cartridge, so the BIOS reads its latch
  m->cpu.r[1] = c.r1;
  m->cpu.r[2] = 0;
  m->cpu.r[13] = c.r1;
  m->cpu.r[0] = 0xDEADBEEF;
  m->cpu.step_cycles = 0;
  if (c.thumb) {
    m->cpu.cpsr |= flag_t;
    execute_thumb(*m, c.op);
  } else {
    execute_arm(*m, c.op);
  }
  EXPECT_EQ(m->cpu.r[0], c.expected);
  EXPECT_EQ(m->cpu.step_cycles, c.cycles);
}

// KEYINPUT (0x04000130) reads 0x03FF with no key pressed, KEYCNT above it 0. After a direct start the
// BIOS latch holds 0xE129F000. The 4 KiB test ROM ends long before 0x08FFFFF0, where the cartridge
// bus returns the address halves: 0xFFF8 and 0xFFF9. I/O and the BIOS cost 1 a word; the cartridge
// 5 + 3 at power-on.
INSTANTIATE_TEST_SUITE_P(
    Loads, LoadsOffThePages,
    ::testing::Values(LoadCase{"ThumbLdrRegisterOffset", true, 0x5888, 0x04000130, 0x000003FF, 2},
                      LoadCase{"ThumbLdshRegisterOffset", true, 0x5E88, 0x04000130, 0x000003FF, 2},
                      LoadCase{"ThumbLdrhImmediate", true, 0x8808, 0x04000130, 0x000003FF, 2},
                      LoadCase{"ThumbLdrbImmediate", true, 0x7848, 0x04000130, 0x00000003, 2},
                      LoadCase{"ThumbLdrImmediateFromBios", true, 0x6808, 0x00000000, 0xE129F000, 2},
                      LoadCase{"ThumbLdrSpRelative", true, 0x9800, 0x04000130, 0x000003FF, 2},
                      LoadCase{"ArmLdr", false, 0xE5910000, 0x04000130, 0x000003FF, 2},
                      LoadCase{"ArmLdrbOffset", false, 0xE5D10001, 0x04000130, 0x00000003, 2},
                      LoadCase{"ArmLdrFromBios", false, 0xE5910000, 0x00000000, 0xE129F000, 2},
                      LoadCase{"ArmLdrBeyondTheRom", false, 0xE5910000, 0x08FFFFF0, 0xFFF9FFF8, 9}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace quillmere::test
