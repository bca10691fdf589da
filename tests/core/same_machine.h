// Two machines compared in everything a program or the player can observe, for the tests that hold
// the batched frame loop against the stepwise rules and a loaded snapshot against an unbroken run.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/machine.h"

namespace quillmere::test {

// Field by field where a record has padding; whole arrays otherwise.
inline ::testing::AssertionResult same_machine(const Machine& a, const Machine& b) {
  const Cpu& x = a.cpu;
  const Cpu& y = b.cpu;
  // Each check returns at once, so the message names the first difference in the order below and
  // later ones go unreported.
  auto differs = [](const std::string& what) { return ::testing::AssertionFailure() << what << " differs"; };
  if (std::memcmp(x.r, y.r, sizeof x.r) != 0) return differs("r0-r15");
  if (x.cpsr != y.cpsr || x.exec_pc != y.exec_pc || x.next_pc != y.next_pc || x.branched != y.branched ||
      x.intr_wait != y.intr_wait || x.step_cycles != y.step_cycles)
    return differs("cpsr, exec_pc or step state");
  // A difference in these copies would not show in r0-r15 until a mode change brings them in.
  if (std::memcmp(x.bank_sp, y.bank_sp, sizeof x.bank_sp) != 0 ||
      std::memcmp(x.bank_lr, y.bank_lr, sizeof x.bank_lr) != 0 || std::memcmp(x.spsr, y.spsr, sizeof x.spsr) != 0 ||
      std::memcmp(x.fiq_r8_12, y.fiq_r8_12, sizeof x.fiq_r8_12) != 0 ||
      std::memcmp(x.usr_r8_12, y.usr_r8_12, sizeof x.usr_r8_12) != 0)
    return differs("banked registers");
  if (std::memcmp(a.ewram, b.ewram, sizeof a.ewram) != 0) return differs("EWRAM");
  if (std::memcmp(a.iwram, b.iwram, sizeof a.iwram) != 0) return differs("IWRAM");
  // Equal register bytes do not settle the timers and DMA channels, whose running values are kept
  // in their own records and compared below.
  if (std::memcmp(a.io, b.io, sizeof a.io) != 0) return differs("I/O");
  if (std::memcmp(a.vram, b.vram, sizeof a.vram) != 0 || std::memcmp(a.palette, b.palette, sizeof a.palette) != 0 ||
      std::memcmp(a.oam, b.oam, sizeof a.oam) != 0)
    return differs("video memory");
  if (std::memcmp(a.save_mem, b.save_mem, sizeof a.save_mem) != 0) return differs("save memory");
  // Timers and DMA channels share the index, so DMA 0 is reported before timer 1. The overflow
  // counts are not in a snapshot, so a test that loads one must copy them across before comparing.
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
  if (a.halted != b.halted || a.open_bus != b.open_bus || a.bios_latch != b.bios_latch)
    return differs("bus or halt state");
  // Compared as one block of bytes, so a field added to the sound state is covered without a
  // change here, unlike the timers and DMA channels above.
  if (std::memcmp(&a.sound, &b.sound, sizeof a.sound) != 0) return differs("sound state");
  // The whole buffer counts, including samples already taken, and so does the start position. A
  // test comparing a freshly loaded machine must therefore drain and clear the other one's buffer
  // first.
  if (a.sample_start != b.sample_start || a.sample_count != b.sample_count ||
      std::memcmp(a.sample_buffer, b.sample_buffer, sizeof a.sample_buffer) != 0)
    return differs("samples");
  if (std::memcmp(a.frame_buffer, b.frame_buffer, sizeof a.frame_buffer) != 0) return differs("frame buffer");
  // Success covers only what is compared above; frame_count, for one, is left to the caller to
  // check.
  return ::testing::AssertionSuccess();
}

}  // namespace quillmere::test
