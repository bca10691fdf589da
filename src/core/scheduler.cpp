// The frame loop, the interrupt controller, the keypad interrupt and the four timers, plus the DMA
// triggers that the line timing and the sound unit pull.
#include "core/scheduler.h"

#include <algorithm>

#include "core/cpu.h"
#include "core/io.h"
#include "core/units.h"

namespace quillmere {

namespace {

// Prescalers 1, 64, 256 and 1024 cycles per tick, as shifts.
constexpr u32 prescale_shift[4] = {0, 6, 8, 10};

constexpr u16 timer_enable = 0x80;
constexpr u16 timer_irq = 0x40;
constexpr u16 timer_cascade = 0x04;

// Counts cycles itself: enabled and not fed by the previous timer (timer 0 has no previous one).
bool counts_cycles(const Machine& m, int i) {
  const u16 c = m.timer[i].control;
  return (c & timer_enable) && (i == 0 || !(c & timer_cascade));
}

void timer_overflow(Machine& m, int i) {
  ++m.timer_overflows[i];
  if (m.timer[i].control & timer_irq) raise_irq(m, irq_timer0 + i);
  if (i < 2) fifo_tick(m, i);
  if (i == 3) return;
  Timer& next = m.timer[i + 1];
  if ((next.control & (timer_enable | timer_cascade)) != (timer_enable | timer_cascade)) return;
  if (next.counter == 0xFFFF) {
    next.counter = next.reload;
    timer_overflow(m, i + 1);
  } else {
    ++next.counter;
  }
}

}  // namespace

void raise_irq(Machine& m, int n) { io_set16(m, reg::if_, io_get16(m, reg::if_) | (1u << n)); }

void timer_control_write(Machine& m, int i, u32 value) {
  Timer& t = m.timer[i];
  const u16 old = t.control;
  t.control = static_cast<u16>(value & 0xC7);
  // A timer starts from its reload only on the enable edge; rewriting an enabled timer keeps it running.
  if (!(old & timer_enable) && (t.control & timer_enable)) {
    t.counter = t.reload;
    t.prescale_remainder = 0;
  }
}

void timers_advance(Machine& m, u32 cycles) {
  for (int i = 0; i < 4; ++i) {
    if (!counts_cycles(m, i)) continue;
    Timer& t = m.timer[i];
    const u32 shift = prescale_shift[t.control & 3];
    const u32 total = cycles + t.prescale_remainder;
    t.prescale_remainder = total & ((1u << shift) - 1);
    u32 ticks = total >> shift;
    while (ticks > 0) {
      const u32 room = 0x10000u - t.counter;
      if (ticks < room) {
        t.counter = static_cast<u16>(t.counter + ticks);
        break;
      }
      ticks -= room;
      t.counter = t.reload;
      timer_overflow(m, i);
    }
  }
}

u32 next_timer_event(const Machine& m) {
  u32 best = 0xFFFFFFFF;
  for (int i = 0; i < 4; ++i) {
    if (!counts_cycles(m, i)) continue;
    const Timer& t = m.timer[i];
    const u32 until = ((0x10000u - t.counter) << prescale_shift[t.control & 3]) - t.prescale_remainder;
    best = std::min(best, until);
  }
  return best;
}

void dma_trigger(Machine& m, int timing) {
  for (int ch = 0; ch < 4; ++ch) {
    const u16 w = m.dma[ch].control;
    if ((w & 0x8000) && ((w >> 12) & 3) == static_cast<u32>(timing)) dma_run(m, ch);
  }
}

void fifo_request(Machine& m, int fifo) {
  const u32 address = 0x040000A0u + 4u * static_cast<u32>(fifo);
  for (int ch = 1; ch <= 2; ++ch) {
    const u16 w = m.dma[ch].control;
    if ((w & 0x8000) && ((w >> 12) & 3) == dma_fifo && m.dma[ch].dst == address) dma_run(m, ch);
  }
}

void Machine::set_keys(u32 mask) {
  keys = mask & 0x3FF;
  const u16 keycnt = io_get16(*this, reg::keycnt);
  if (!(keycnt & 0x4000)) return;
  const u32 sel = keycnt & 0x3FF;
  const u32 hit = keys & sel;
  const bool all_of = keycnt & 0x8000;
  if (all_of ? hit == sel : hit != 0) raise_irq(*this, irq_keypad);
}

u64 run_frame_stepwise(Machine& m) {
  u64 steps = 0;
  m.frame_ready = false;
  while (!m.frame_ready) {
    u32 c;
    if (!m.halted) {
      cpu_step(m);
      c = m.cpu.step_cycles;
      ++steps;
    } else if (io_get16(m, reg::ie) & io_get16(m, reg::if_)) {
      // Waking from halt ignores IME: with IME clear the CPU simply continues after the halt.
      m.halted = false;
      cpu_step(m);
      c = m.cpu.step_cycles;
      ++steps;
    } else {
      // Nothing can change until the next timer, sample or line event: jump straight to it.
      c = std::min({next_timer_event(m), cycles_to_line_event(m), cycles_to_next_sample(m)});
    }
    if (c == 0) c = 1;
    timers_advance(m, c);
    sound_advance(m, c);
    picture_advance(m, c);
  }
  ++m.frame_count;
  battery_autosave_tick(m);
  return steps;
}

void Machine::run_frame() { run_frame_stepwise(*this); }

}  // namespace quillmere
