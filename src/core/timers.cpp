// The four timers: prescalers, overflows with their interrupts and cascades (timers 0 and 1 feed the
// sound FIFOs), and the lazy counting of the frame loop, where a running timer's counter is derived
// from the cycles it has not counted yet.
#include "core/timers.h"

#include <algorithm>

#include "core/interrupts.h"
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

// Out of line so that the frame loop's call for a machine without running timers stays a few tests.
[[gnu::noinline]] void count_cycles(Machine& m, int i, u32 cycles) {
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

}  // namespace

void timers_advance(Machine& m, u32 cycles) {
  for (int i = 0; i < 4; ++i) {
    if (counts_cycles(m, i)) count_cycles(m, i, cycles);
  }
}

void timer_control_write(Machine& m, int i, u32 value) {
  timers_catch_up(m);
  Timer& t = m.timer[i];
  const u16 old = t.control;
  t.control = static_cast<u16>(value & 0xC7);
  // A timer starts from its reload only on the enable edge; rewriting an enabled timer keeps it running.
  if (!(old & timer_enable) && (t.control & timer_enable)) {
    t.counter = t.reload;
    t.prescale_remainder = 0;
  }
  m.timer_left = next_timer_event(m);
}

void timers_catch_up(Machine& m) {
  const u32 lag = m.timer_lag;
  m.timer_lag = 0;  // first: an overflow's DMA may reach the timer registers
  if (lag != 0) timers_advance(m, lag);
  m.timer_left = next_timer_event(m);
}

// No timer overflows within the lag nor within a batch (its budget ends at the next overflow), so
// the ticks they add never carry.
u16 timer_counter_now(const Machine& m, int i) {
  const Timer& t = m.timer[i];
  if (!counts_cycles(m, i)) return t.counter;
  const u32 pending = m.timer_lag + m.batch_cycles + t.prescale_remainder;
  return static_cast<u16>(t.counter + (pending >> prescale_shift[t.control & 3]));
}

u32 next_timer_event(const Machine& m) {
  u32 best = 0xFFFFFFFF;
  for (int i = 0; i < 4; ++i) {
    if (!counts_cycles(m, i)) continue;
    const Timer& t = m.timer[i];
    const u32 span = (0x10000u - t.counter) << prescale_shift[t.control & 3];
    // A prescaler made smaller while the timer runs can leave a remainder beyond the span: the
    // next cycle counted overflows it.
    const u32 until = span > t.prescale_remainder ? span - t.prescale_remainder : 1;
    best = std::min(best, until);
  }
  return best;
}

}  // namespace quillmere
