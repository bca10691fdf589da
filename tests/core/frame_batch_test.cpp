// Machine::run_frame runs instructions in batches between the units' events; run_frame_stepwise
// follows the plain rules, handing every instruction's cycles to the timers, the sound unit and the
// line timing before the next one. Both must leave a machine in the same state after every frame.
#include <gtest/gtest.h>

#include <string>

#include "core/frame_loop.h"
#include "core_test_support.h"
#include "same_machine.h"

namespace quillmere::test {
namespace {

struct BatchCase {
  const char* name;
  const char* cart;
  u32 r9;  // bench_loop picks its loop from r9
  int frames;
  bool real_bios;  // boot through the test BIOS image instead of the built-in calls
};

class BatchedFrames : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchedFrames, LeaveTheMachineAsTheStepwiseRules) {
  const BatchCase& c = GetParam();
  auto batched = load_cart(c.cart);
  auto stepwise = load_cart(c.cart);
  ASSERT_NE(batched, nullptr) << "test cartridge " << c.cart << " is missing";
  if (c.real_bios) {
    std::vector<u8> bios = read_bytes(cart_path("test_bios"));
    ASSERT_FALSE(bios.empty()) << "test BIOS image is missing";
    bios.resize(bios_size, 0);
    for (Machine* m : {batched.get(), stepwise.get()}) {
      m->install_bios(bios);
      m->boot_bios = true;
      m->reset();
    }
  }
  batched->cpu.r[9] = stepwise->cpu.r[9] = c.r9;
  for (int f = 0; f < c.frames; ++f) {
    batched->run_frame();
    run_frame_stepwise(*stepwise);
    ASSERT_TRUE(same_machine(*batched, *stepwise)) << "after frame " << f;
  }
  EXPECT_EQ(batched->frame_count, stepwise->frame_count);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BatchedFrames,
    ::testing::Values(BatchCase{"ThumbInRom", "bench_loop", 0, 2, false},
                      BatchCase{"ArmInIwram", "bench_loop", 1, 2, false},
                      BatchCase{"ArmInRom", "bench_loop", 2, 2, false},
                      BatchCase{"ThumbInIwram", "bench_loop", 3, 2, false},
                      BatchCase{"TimersDisplayDmaHaltAndMasking", "timing_mix", 0, 12, false},
                      BatchCase{"TimerReadsRatesAndCascades", "timer_paths", 0, 6, false},
                      BatchCase{"WaitLoopsOnLineCounterTimerAndInterruptFlag", "spin_loops", 0, 5, false},
                      BatchCase{"IdleInVBlankIntrWait", "frames_idle", 0, 3, false},
                      BatchCase{"SoundWhileHaltedForGood", "halted_sound", 0, 8, false},
                      BatchCase{"BusyNeverHalting", "frames_busy", 0, 3, false},
                      BatchCase{"GameStreamingSoundWithHBlankInterrupts", "frames_busy_game", 0, 4, false},
                      BatchCase{"InterruptFromThumb", "irq", 0, 3, false},
                      BatchCase{"TimerFedSoundFifo", "sound_stream", 0, 6, false},
                      BatchCase{"EepromByDma", "eeprom_dma", 0, 4, false},
                      BatchCase{"RealBiosBootAndCalls", "bios_caller", 0, 3, true},
                      BatchCase{"SelfModifyingCodeDmaAndInterrupts", "self_modify", 0, 4, false}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// The mixed cartridge must really meet each unit where the batches end: its handler logs IF, so every
// interrupt source it enables has to show up there.
TEST(BatchedFrames, TimingMixRaisesEveryInterruptItEnables) {
  auto m = load_cart("timing_mix");
  ASSERT_NE(m, nullptr) << "test cartridge timing_mix is missing";
  for (int f = 0; f < 12; ++f) m->run_frame();
  u32 seen = 0;
  for (u32 off = 0x1004; off < 0x2004; off += 4) seen |= get32(m->iwram + off) & 0xFFFF;
  EXPECT_EQ(seen, 0x082Fu) << "VBlank, HBlank, VCount, timers 0 and 2, DMA 3";
  EXPECT_GT(m->timer_overflows[1], 0u) << "the cascaded timer counted";
}

// The timer cartridge must really go through its paths: the cascaded timer interrupts, and both
// FIFO timers overflow (each overflow a FIFO step, every sixteenth a DMA refill).
TEST(BatchedFrames, TimerPathsInterruptAndFeedBothFifos) {
  auto m = load_cart("timer_paths");
  ASSERT_NE(m, nullptr) << "test cartridge timer_paths is missing";
  for (int f = 0; f < 6; ++f) m->run_frame();
  EXPECT_GT(get32(m->iwram), 0u) << "timer 3 interrupts";
  EXPECT_GT(m->timer_overflows[0], 1000u);
  EXPECT_GT(m->timer_overflows[1], 1000u);
  EXPECT_GT(m->timer_overflows[3], 0u);
}

// The wait loops must really be waited through: each frame passes all of them once.
TEST(BatchedFrames, SpinLoopsCompleteAFrameOfWaitsPerFrame) {
  auto m = load_cart("spin_loops");
  ASSERT_NE(m, nullptr) << "test cartridge spin_loops is missing";
  for (int f = 0; f < 5; ++f) m->run_frame();
  const u32 frames = get32(m->iwram + 8);
  EXPECT_GE(frames, 3u);
  EXPECT_LE(frames, 5u);
}

// Every call of the self-modifying cartridge must run its code as last written: the sums it stores
// after each pass follow from the number of passes, and the interrupt handler's rewrite shows in (D).
TEST(BatchedFrames, SelfModifyingCodeRunsAsRewritten) {
  auto m = load_cart("self_modify");
  ASSERT_NE(m, nullptr) << "test cartridge self_modify is missing";
  for (int f = 0; f < 3; ++f) m->run_frame();
  const u32 passes = get32(m->ewram);
  ASSERT_GT(passes, 10u);
  u32 sum_a = 0, sum_b = 0;
  for (u32 i = 0; i < 8 * passes; ++i) {
    sum_a += (i + 1) % 128;
    sum_b += (3 * i) % 256 + (i + 1) % 256;
  }
  EXPECT_EQ(get32(m->ewram + 8), sum_a) << "Thumb code rewriting the instruction after next";
  EXPECT_EQ(get32(m->ewram + 12), sum_b) << "ARM code rewritten by its caller and by itself";
  EXPECT_EQ(get32(m->ewram + 16), 32 * passes) << "a routine in EWRAM replaced by DMA";
  const u32 sum_d = get32(m->ewram + 4);
  EXPECT_GT(sum_d, 96 * passes) << "the interrupt handler's rewrite of the straight line";
  EXPECT_LT(sum_d, 104 * passes);
}

}  // namespace
}  // namespace quillmere::test
