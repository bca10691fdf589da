// A BIOS dump in the machine: the boot through address 0 for play sessions, the direct start
// otherwise, and SWIs entering the dump's own handler. The dump is a small image of our own.
#include <gtest/gtest.h>

#include "base/sha1.h"
#include "core_test_support.h"
#include "rom/bios_choice.h"

namespace quillmere::test {
namespace {

// A zero-padded BIOS image from the test cartridge files goes into machines running the
// bios_caller cartridge, and the tests read the words that one frame leaves in RAM. The
// parameterised cases set the BIOS and start mode, then reset, because the start address is
// checked right afterwards. Another test passes the image through a file and choose_bios first. A
// missing image stays empty instead of becoming a block of zeros, so the callers' assertions catch
// it.
std::vector<u8> test_bios_image() {
  std::vector<u8> bytes = read_bytes(cart_path("test_bios"));
  if (!bytes.empty()) bytes.resize(bios_size, 0);
  return bytes;
}

constexpr u32 boot_mark = 0xB105B007;

struct BiosCase {
  const char* name;
  bool install;
  bool boot_bios;
  u32 first_pc;
  u32 mark;                      // what the BIOS start-up leaves at 0x0203FFF0
  u32 arm_result, thumb_result;  // r0 after SWI 6 (ARM) and SWI 0x2A (Thumb)
};

class BiosPaths : public ::testing::TestWithParam<BiosCase> {};

TEST_P(BiosPaths, BootAndSoftwareInterrupts) {
  const BiosCase& c = GetParam();
  const std::vector<u8> bios = test_bios_image();
  ASSERT_FALSE(bios.empty()) << "test BIOS image is missing";
  auto m = load_cart("bios_caller");
  ASSERT_NE(m, nullptr) << "test cartridge bios_caller is missing";
  // The BuiltIn case skips this block and runs the machine just as load_cart returned it.
  if (c.install) {
    m->install_bios(bios);
    m->boot_bios = c.boot_bios;
    m->reset();
  }
  EXPECT_EQ(m->cpu.exec_pc, c.first_pc);
  if (c.first_pc == 0) {
    // 0xD3 is 0x80 (IRQ off) + 0x40 (FIQ off) + 0x13 (Supervisor); the Thumb bit, 0x20, is clear.
    EXPECT_EQ(m->cpu.cpsr, 0xD3u) << "Supervisor mode with interrupts disabled";
  }
  m->run_frame();
  EXPECT_EQ(peek32(*m, 0x0203FFF0), c.mark);
  EXPECT_EQ(peek32(*m, 0x03000000), c.arm_result);
  EXPECT_EQ(peek32(*m, 0x03000004), c.thumb_result);
}

// The expected values tell the handlers apart: the dump's results carry the SWI number in their
// low half (0x0006, 0x002A), while the built-in one gives 100 / 7 = 14. A mark of 0 shows that the
// dump's start-up code did not run.
INSTANTIATE_TEST_SUITE_P(RealBios, BiosPaths,
                         ::testing::Values(BiosCase{"PlaySessionBootsThroughTheBios", true, true, 0, boot_mark,
                                                    0xB1050006, 0xB105002A},
                                           BiosCase{"DirectStartStillUsesTheBiosForSwis", true, false, 0x08000000, 0,
                                                    0xB1050006, 0xB105002A},
                                           // The built-in BIOS divides 100 by 7 and skips the unknown call.
                                           BiosCase{"BuiltIn", false, false, 0x08000000, 0, 14, 0}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(RealBios, OnlyAWholeDumpIsInstalled) {
  auto m = machine_with_code({0xEAFFFFFE});
  // One byte short is the nearest size below a whole dump. The 0xAA filler differs from the stub's
  // 0x0F at 0x18, so that one byte shows which image is in place.
  const std::vector<u8> short_dump(bios_size - 1, 0xAA);
  m->install_bios(short_dump);
  EXPECT_FALSE(m->bios_installed);
  EXPECT_EQ(m->bios[0x18], 0x0F) << "the stub is still in place";
  const std::vector<u8> dump(bios_size, 0xAA);
  m->install_bios(dump);
  EXPECT_TRUE(m->bios_installed);
  m->reset();
  EXPECT_EQ(m->bios[0x18], 0xAA) << "a reset keeps the installed dump";
}

TEST(RealBios, ChosenDumpRunsInTheMachine) {
  const std::vector<u8> bios = test_bios_image();
  ASSERT_FALSE(bios.empty());
  const auto path = std::filesystem::temp_directory_path() / "quillmere_test_bios.bin";
  {
    // The inner scope closes the stream, so the whole image is in the file before choose_bios
    // reads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bios.data()), static_cast<std::streamsize>(bios.size()));
  }
  const BiosChoice choice = choose_bios(path, "", sha1_hex(bios));
  // Removed before the assertion, which would leave the test early and the file behind; from here
  // on only choice.bytes is used.
  std::filesystem::remove(path);
  ASSERT_TRUE(choice.ok) << choice.message;
  auto m = load_cart("bios_caller");
  ASSERT_NE(m, nullptr);
  m->install_bios(choice.bytes);
  m->boot_bios = true;
  m->reset();
  m->run_frame();
  EXPECT_EQ(peek32(*m, 0x0203FFF0), boot_mark);
}

}  // namespace
}  // namespace quillmere::test
