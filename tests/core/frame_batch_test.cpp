// Machine::run_frame runs instructions in batches between the units' events; run_frame_stepwise
// follows the plain rules, handing every instruction's cycles to the timers, the sound unit and the
// line timing before the next one. Both must leave a machine in the same state after every frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/scheduler.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

// Field by field where a record has padding; whole arrays otherwise.
::testing::AssertionResult same_machine(const Machine& a, const Machine& b) {
  const Cpu& x = a.cpu;
  const Cpu& y = b.cpu;
  auto differs = [](const std::string& what) { return ::testing::AssertionFailure() << what << " differs"; };
  if (std::memcmp(x.r, y.r, sizeof x.r) != 0) return differs("r0-r15");
  if (x.cpsr != y.cpsr || x.exec_pc != y.exec_pc || x.next_pc != y.next_pc || x.branched != y.branched ||
      x.intr_wait != y.intr_wait || x.step_cycles != y.step_cycles)
    return differs("cpsr, exec_pc or step state");
  if (std::memcmp(x.bank_sp, y.bank_sp, sizeof x.bank_sp) != 0 || std::memcmp(x.bank_lr, y.bank_lr, sizeof x.bank_lr) != 0 ||
      std::memcmp(x.spsr, y.spsr, sizeof x.spsr) != 0 || std::memcmp(x.fiq_r8_12, y.fiq_r8_12, sizeof x.fiq_r8_12) != 0 ||
      std::memcmp(x.usr_r8_12, y.usr_r8_12, sizeof x.usr_r8_12) != 0)
    return differs("banked registers");
  if (std::memcmp(a.ewram, b.ewram, sizeof a.ewram) != 0) return differs("EWRAM");
  if (std::memcmp(a.iwram, b.iwram, sizeof a.iwram) != 0) return differs("IWRAM");
  if (std::memcmp(a.io, b.io, sizeof a.io) != 0) return differs("I/O");
  if (std::memcmp(a.vram, b.vram, sizeof a.vram) != 0 || std::memcmp(a.palette, b.palette, sizeof a.palette) != 0 ||
      std::memcmp(a.oam, b.oam, sizeof a.oam) != 0)
    return differs("video memory");
  if (std::memcmp(a.save_mem, b.save_mem, sizeof a.save_mem) != 0) return differs("save memory");
  for (int i = 0; i < 4; ++i) {
    const Timer& s = a.timer[i];
    const Timer& t = b.timer[i];
    if (s.counter != t.counter || s.reload != t.reload || s.control != t.control ||
        s.prescale_remainder != t.prescale_remainder || a.timer_overflows[i] != b.timer_overflows[i])
      return differs("timer " + std::to_string(i));
    const DmaChannel& d = a.dma[i];
    const DmaChannel& e = b.dma[i];
    if (d.src != e.src || d.dst != e.dst || d.count != e.count || d.control != e.control)
      return differs("DMA " + std::to_string(i));
  }
  if (a.line_cycle != b.line_cycle || a.vcount != b.vcount || a.in_hblank != b.in_hblank) return differs("line timing");
  if (a.halted != b.halted || a.open_bus != b.open_bus || a.bios_latch != b.bios_latch) return differs("bus or halt state");
  if (std::memcmp(&a.sound, &b.sound, sizeof a.sound) != 0) return differs("sound state");
  if (a.sample_start != b.sample_start || a.sample_count != b.sample_count ||
      std::memcmp(a.sample_buffer, b.sample_buffer, sizeof a.sample_buffer) != 0)
    return differs("samples");
  if (std::memcmp(a.frame_buffer, b.frame_buffer, sizeof a.frame_buffer) != 0) return differs("frame buffer");
  return ::testing::AssertionSuccess();
}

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
    ::testing::Values(BatchCase{"ThumbInRom", "bench_loop", 0, 2, false}, BatchCase{"ArmInIwram", "bench_loop", 1, 2, false},
                      BatchCase{"ArmInRom", "bench_loop", 2, 2, false}, BatchCase{"ThumbInIwram", "bench_loop", 3, 2, false},
                      BatchCase{"TimersDisplayDmaHaltAndMasking", "timing_mix", 0, 12, false},
                      BatchCase{"IdleInVBlankIntrWait", "frames_idle", 0, 3, false},
                      BatchCase{"SoundWhileHaltedForGood", "halted_sound", 0, 8, false},
                      BatchCase{"BusyNeverHalting", "frames_busy", 0, 3, false},
                      BatchCase{"InterruptFromThumb", "irq", 0, 3, false},
                      BatchCase{"TimerFedSoundFifo", "sound_stream", 0, 6, false},
                      BatchCase{"EepromByDma", "eeprom_dma", 0, 4, false},
                      BatchCase{"RealBiosBootAndCalls", "bios_caller", 0, 3, true}),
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

}  // namespace
}  // namespace quillmere::test
