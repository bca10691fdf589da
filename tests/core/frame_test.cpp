// The frame loop: where a frame ends, the halted skip and waking from halt, the keypad interrupt, and
// the line timing's status bits, interrupts and per-frame latches.
#include <gtest/gtest.h>

#include "core/memory/io.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

// Each case builds its own machine, most around a one- or two-instruction program, and sets it up
// through bus writes. Time then passes in one of two ways: run_frame plays whole frames, while
// picture_advance hands the line timing an exact number of cycles, so a check can sit one cycle
// either side of an event. Results are read back from I/O registers or from Machine fields. Setup
// order matters: reload values go in before the control write that starts a timer, and the
// interrupt sources are ready before the CPU halts.
constexpr u32 io_base = 0x04000000;
constexpr u32 branch_to_self = 0xEAFFFFFE;
constexpr u32 add_r1_1 = 0xE2811001;
constexpr u32 frame_cycles = 228 * 1232;

// Timers 2 and 3 chained into a 32-bit count of the cycles the frame loop hands out.
void start_cycle_counter(Machine& m) {
  // The reloads come first because the counter is loaded from them when the enable bit goes from 0
  // to 1. Timer 3 (0x84, enabled and cascading) is started before timer 2 (0x80, one tick per
  // cycle), so both halves are in place when counting begins.
  write16(m, io_base + 0x108, 0);
  write16(m, io_base + 0x10C, 0);
  write16(m, io_base + 0x10E, 0x84);
  write16(m, io_base + 0x10A, 0x80);
}
u32 cycles_counted(const Machine& m) { return static_cast<u32>(m.timer[3].counter) << 16 | m.timer[2].counter; }

struct FrameCase {
  const char* name;
  bool halted;
  u32 slack;  // how far past the line-160 boundary the last step may reach
};

class FrameEnd : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameEnd, IsTheStartOfLine160) {
  const FrameCase& c = GetParam();
  auto m = machine_with_code({branch_to_self});
  start_cycle_counter(*m);
  m->halted = c.halted;
  m->run_frame();
  EXPECT_EQ(m->vcount, 160u);
  EXPECT_LE(m->line_cycle, c.slack);
  EXPECT_EQ(m->frame_count, 1u);
  const u32 first = cycles_counted(*m);
  EXPECT_GE(first, 160u * 1232);
  EXPECT_LE(first, 160u * 1232 + c.slack);
  m->run_frame();
  EXPECT_EQ(m->vcount, 160u);
  EXPECT_EQ(m->halted, c.halted) << "nothing woke the CPU";
  EXPECT_NEAR(static_cast<double>(cycles_counted(*m) - first), frame_cycles, c.slack);
}

// A running CPU finishes its current instruction, so it may overshoot the boundary by a few
// cycles. With the CPU halted no instruction straddles it, so the frame must end on the exact
// cycle and the second must last exactly 280896.
INSTANTIATE_TEST_SUITE_P(Frames, FrameEnd,
                         ::testing::Values(FrameCase{"Running", false, 16}, FrameCase{"HaltedThroughout", true, 0}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

struct WakeCase {
  const char* name;
  u16 ime;
  u32 mode_after;
  u32 r1_after;  // the instruction after the halt ran
};

class HaltedWake : public ::testing::TestWithParam<WakeCase> {};

TEST_P(HaltedWake, FollowsIeAndIfWhateverImeSays) {
  const WakeCase& c = GetParam();
  // The add sits first so that r1 tells whether execution went on after the halt: 1 if it did, 0
  // if the interrupt was taken before it.
  auto m = machine_with_code({add_r1_1, branch_to_self});
  write16(*m, io_base + 0x200, 1u << 3);  // IE: timer 0
  write16(*m, io_base + 0x208, c.ime);
  // The timer counts up from 0xFF00 and overflows at 0x10000, which is 256 ticks later. The reload
  // must precede the control write, which copies it into the counter.
  write16(*m, io_base + 0x100, 0xFF00);
  write16(*m, io_base + 0x102, 0xC0);  // interrupt on overflow, after 256 cycles
  // Halting comes last, once IE and the timer can end it; the overflow then falls well inside the
  // frame.
  write8(*m, io_base + 0x301, 0);      // HALTCNT
  ASSERT_TRUE(m->halted);
  m->run_frame();
  EXPECT_FALSE(m->halted);
  EXPECT_EQ(m->cpu.cpsr & 0x1F, c.mode_after);
  EXPECT_EQ(m->cpu.r[1], c.r1_after);
}

INSTANTIATE_TEST_SUITE_P(Frames, HaltedWake,
                         ::testing::Values(WakeCase{"ImeClearContinues", 0, mode_system, 1},
                                           WakeCase{"ImeSetEntersTheHandler", 1, mode_irq, 0}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

struct KeyCase {
  const char* name;
  u16 keycnt;
  u32 keys;
  bool irq;
};

class Keypad : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keypad, RaisesInterrupt12AsKeycntSays) {
  const KeyCase& c = GetParam();
  auto m = machine_with_code({branch_to_self});
  write16(*m, io_base + 0x132, c.keycnt);
  m->set_keys(c.keys);
  EXPECT_EQ((io_get16(*m, reg::if_) >> 12) & 1, c.irq ? 1u : 0u);
  // KEYINPUT is active low: keys 0x00B read back as 0x3F4. Bits above the ten keys are masked off,
  // so 0xFC00 reads as 0x3FF, nothing pressed.
  EXPECT_EQ(read16(*m, io_base + 0x130), ~c.keys & 0x3FF);
}

// Bit 15 of KEYCNT selects AND mode, bit 14 enables the interrupt, and the low bits choose the
// keys, here A and B. AND mode needs both but tolerates extra keys, so 0x00B still raises it; OR
// mode is content with either.
INSTANTIATE_TEST_SUITE_P(
    Frames, Keypad,
    ::testing::Values(KeyCase{"AndModeOnlyA", 0xC003, 0x001, false}, KeyCase{"AndModeAandB", 0xC003, 0x003, true},
                      KeyCase{"AndModeAandBandStart", 0xC003, 0x00B, true}, KeyCase{"OrModeOnlyA", 0x4003, 0x001, true},
                      KeyCase{"OrModeOther", 0x4003, 0x008, false}, KeyCase{"InterruptDisabled", 0x8003, 0x003, false},
                      KeyCase{"HighBitsDropped", 0xC003, 0xFC00, false}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// Runs the line timing to a line and cycle from a fresh machine.
std::unique_ptr<Machine> machine_at(u32 line, u32 cycle, u16 dispstat) {
  auto m = machine_with_code({branch_to_self});
  write16(*m, io_base + 0x004, dispstat);
  picture_advance(*m, line * 1232 + cycle);
  return m;
}

struct StatusCase {
  u32 line, cycle;
  u16 dispstat_written;
  u16 dispstat_read;
};

class DisplayStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DisplayStatus, ReportsTheLinePosition) {
  const StatusCase& c = GetParam();
  auto m = machine_at(c.line, c.cycle, c.dispstat_written);
  EXPECT_EQ(read16(*m, io_base + 0x004), c.dispstat_read);
  EXPECT_EQ(read16(*m, io_base + 0x006), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DisplayStatus,
    ::testing::Values(StatusCase{0, 0, 0, 4}, StatusCase{0, 959, 0, 4}, StatusCase{0, 960, 0, 6},
                      StatusCase{159, 1231, 0, 2}, StatusCase{160, 0, 0, 1}, StatusCase{226, 1000, 0, 3},
                      StatusCase{227, 0, 0, 0},
                      // Written bits 0-2 and 6-7 are dropped; bit 2 matches the line with bits 8-15.
                      StatusCase{100, 10, 0x64C7, 0x6404}, StatusCase{101, 10, 0x6438, 0x6438}));

TEST(LineTiming, RaisesEachInterruptAtItsEvent) {
  auto m = machine_with_code({branch_to_self});
  write16(*m, io_base + 0x004, 0x5038);  // VBlank, HBlank and VCount interrupts; match line 0x50
  picture_advance(*m, 960);
  EXPECT_EQ(io_get16(*m, reg::if_), 1u << 1);
  // Writing ones to IF acknowledges those bits. Without it the earlier HBlank flag would linger
  // and the next check could not tell new interrupts from old.
  write16(*m, io_base + 0x202, 0xFFFF);
  picture_advance(*m, 1232 * 0x50 - 960 - 1);
  EXPECT_EQ(io_get16(*m, reg::if_), 1u << 1) << "HBlank of line 0x4F, no match yet";
  write16(*m, io_base + 0x202, 0xFFFF);
  picture_advance(*m, 1);
  EXPECT_EQ(io_get16(*m, reg::if_), 1u << 2);
  write16(*m, io_base + 0x202, 0xFFFF);
  picture_advance(*m, 1232 * (160 - 0x50));
  EXPECT_EQ(io_get16(*m, reg::if_), (1u << 0) | (1u << 1));
  EXPECT_TRUE(m->frame_ready);
  write16(*m, io_base + 0x202, 0xFFFF);
  picture_advance(*m, 960);
  EXPECT_EQ(io_get16(*m, reg::if_), 1u << 1) << "HBlank interrupts continue through vertical blank";
}

TEST(LineTiming, LatchesTheAffineReferencePointsAtLine160) {
  auto m = machine_with_code({branch_to_self});
  // The registers are written before the internal points are overwritten, since a write to them
  // reloads the points and would wipe out the 77.
  write32(*m, io_base + 0x28, 0x0FFFFF00);  // BG2X: -256 in 28-bit two's complement
  write32(*m, io_base + 0x3C, 0x00001234);  // BG3Y
  m->affine_ref[0] = 77;                    // as if lines had advanced it
  m->affine_ref[3] = 77;
  picture_advance(*m, 160 * 1232 - 1);
  EXPECT_EQ(m->affine_ref[0], 77);
  picture_advance(*m, 1);
  EXPECT_EQ(m->affine_ref[0], -256);
  EXPECT_EQ(m->affine_ref[3], 0x1234);
}

TEST(LineTiming, CyclesToTheNextEvent) {
  auto m = machine_with_code({branch_to_self});
  EXPECT_EQ(cycles_to_line_event(*m), 960u);
  picture_advance(*m, 1000);
  // At cycle 1000 the HBlank event has passed, so the next one is the end of the line: 1232 - 1000
  // = 232.
  EXPECT_EQ(cycles_to_line_event(*m), 232u);
  picture_advance(*m, 232);
  EXPECT_EQ(cycles_to_line_event(*m), 960u);
  EXPECT_EQ(m->vcount, 1u);
}

TEST(Frames, IdleCartWaitsInVBlankIntrWait) {
  auto m = load_cart("frames_idle");
  ASSERT_NE(m, nullptr) << "test cartridge frames_idle is missing";
  for (int i = 0; i < 10; ++i) m->run_frame();
  // The VBlank that ends a frame is serviced at the start of the next one.
  EXPECT_EQ(peek32(*m, 0x03000000), 9u);
  // The tenth VBlank has not been serviced yet, so the cartridge is still inside its wait call.
  EXPECT_TRUE(m->halted);
  EXPECT_TRUE(m->cpu.intr_wait);
  EXPECT_EQ(m->frame_count, 10u);
}

}  // namespace
}  // namespace quillmere::test
