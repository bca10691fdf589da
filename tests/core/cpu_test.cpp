// Interrupt entry and return, and the cycle model on the irq and cycles cartridges.
#include <gtest/gtest.h>

#include "core/memory/io.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

// Runs the irq cartridge until its Thumb loop has been going for a while.
std::unique_ptr<Machine> irq_cart_in_thumb_loop() {
  auto m = load_cart("irq");
  if (!m) return m;
  for (int i = 0; i < 200; ++i) cpu_step(*m);
  return m;
}

TEST(Interrupts, ThumbCodeIsInterruptedAndResumedThroughTheBiosStub) {
  auto m = irq_cart_in_thumb_loop();
  ASSERT_TRUE(m) << "missing test cartridge irq";
  ASSERT_TRUE(m->cpu.cpsr & flag_t) << m->status_line();
  const u32 interrupted = m->cpu.exec_pc;
  const u32 cpsr_before = m->cpu.cpsr;
  m->halted = true;
  io_set16(*m, reg::if_, 1);

  cpu_step(*m);  // takes the interrupt and runs the vector's first instruction
  EXPECT_FALSE(m->halted);
  EXPECT_EQ(m->cpu.cpsr & 0xFF, 0x92u) << "IRQ mode, I set, ARM";
  EXPECT_EQ(m->cpu.spsr[2], cpsr_before);
  EXPECT_EQ(m->cpu.r[14], interrupted + 4);
  EXPECT_EQ(m->cpu.exec_pc, 0x1Cu);

  bool resumed = false;
  for (int i = 0; i < 100 && !resumed; ++i) {
    cpu_step(*m);
    resumed = m->cpu.exec_pc == interrupted && (m->cpu.cpsr & flag_t);
  }
  ASSERT_TRUE(resumed) << "SUBS pc, lr, #4 did not return to the interrupted instruction: " << m->status_line();
  EXPECT_EQ(m->cpu.cpsr, cpsr_before);
  EXPECT_EQ(m->cpu.r[6], cpsr_before) << "the handler saw the interrupted cpsr in SPSR_irq";
  EXPECT_EQ(m->cpu.r[7], 1u);
  EXPECT_EQ(io_get16(*m, reg::if_), 0u);
  EXPECT_EQ(m->cpu.r[13], 0x03007F00u) << "System SP restored";

  ASSERT_TRUE(run_until_idle(*m).idle);
  EXPECT_EQ(m->cpu.r[0], 0xE0u);
}

TEST(Interrupts, NotTakenWhileMasked) {
  struct Case {
    const char* what;
    u32 ime;
    u32 ie;
    bool cpsr_i;
  };
  const Case cases[] = {
      {"IME clear", 0, 1, false},
      {"IE clear", 1, 0, false},
      {"cpsr.I set", 1, 1, true},
  };
  for (const Case& c : cases) {
    auto m = irq_cart_in_thumb_loop();
    ASSERT_TRUE(m) << "missing test cartridge irq";
    io_set16(*m, reg::ime, c.ime);
    io_set16(*m, reg::ie, c.ie);
    if (c.cpsr_i) m->cpu.cpsr |= flag_i;
    io_set16(*m, reg::if_, 1);
    for (int i = 0; i < 20; ++i) cpu_step(*m);
    EXPECT_EQ(m->cpu.cpsr & 0x3F, 0x3Fu) << c.what << ": " << m->status_line();
    EXPECT_EQ(m->cpu.r[7], 0u) << c.what;
  }
}

// Cycles of each stretch between a pair of markers (ARM/Thumb mov r12, r12), in program order.
std::vector<u32> marked_sequence_cycles(Machine& m) {
  std::vector<u32> sums;
  bool inside = false;
  u32 sum = 0;
  for (int i = 0; i < 10000; ++i) {
    const u32 pc = m.cpu.exec_pc;
    const bool marker = (m.cpu.cpsr & flag_t) ? read16(m, pc) == 0x46E4 : read32(m, pc) == 0xE1A0C00C;
    if (marker) {
      if (inside) sums.push_back(sum);
      inside = !inside;
      sum = 0;
    }
    cpu_step(m);
    if (inside && !marker) sum += m.cpu.step_cycles;
    if (m.cpu.branched && m.cpu.exec_pc == pc) break;
  }
  return sums;
}

TEST(CycleModel, SequencesInRomAndIwramUnderWaitcntSettings) {
  struct Case {
    u32 waitcnt;
    u32 arm_rom;
    u32 arm_iwram;
    u32 thumb_rom;
  };
  // Per instruction (ARM in ROM at WAITCNT 0): mov 6; add with a register shift 6+1; ldr from IWRAM
  // 6+1+1; str to EWRAM 6+(3+3); b 6+(5+3). In IWRAM the fetch costs 1. Thumb in ROM: movs 3; ldr 3+1+1;
  // str 3+6; ldr from ROM 3+(5+3)+1; b 3+5.
  const Case cases[] = {
      {0x0000, 47, 16, 37},
      {0x4317, 24, 16, 23},  // WS0 3,1 with prefetch: the usual game setting
      {0x0014, 35, 16, 29},  // WS0 3,2 without prefetch
  };
  for (const Case& c : cases) {
    auto m = load_cart("cycles");
    ASSERT_TRUE(m) << "missing test cartridge cycles";
    io_write16(*m, reg::waitcnt, c.waitcnt);
    const std::vector<u32> sums = marked_sequence_cycles(*m);
    ASSERT_EQ(sums.size(), 3u) << m->status_line();
    EXPECT_EQ(sums[0], c.arm_rom) << "ARM in ROM, WAITCNT " << std::hex << c.waitcnt;
    EXPECT_EQ(sums[1], c.arm_iwram) << "ARM in IWRAM, WAITCNT " << std::hex << c.waitcnt;
    EXPECT_EQ(sums[2], c.thumb_rom) << "Thumb in ROM, WAITCNT " << std::hex << c.waitcnt;
  }
}

}  // namespace
}  // namespace quillmere::test
