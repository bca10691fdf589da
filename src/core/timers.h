// The four timers as the frame loop, the I/O registers and the snapshot use them.
#pragma once

#include "core/machine.h"

namespace quillmere {

// Counts `cycles` on every running timer, in order 0 to 3, with overflows and cascades.
void timers_advance(Machine& m, u32 cycles);
// Cycles until the first running timer overflows; 0xFFFFFFFF when none runs.
u32 next_timer_event(const Machine& m);
// Counts the piled-up cycles, so that the timer fields are exact; before anything changes them.
void timers_catch_up(Machine& m);
// The counter a read sees now: the counted value plus what timer_lag and the running batch add.
u16 timer_counter_now(const Machine& m, int timer);

// The frame loop's timers: cycles pile up in timer_lag and are counted only when an overflow is due.
// Inline because the frame loop calls it after every batch and almost always takes the first return.
inline void timers_pass(Machine& m, u32 cycles) {
  m.timer_lag += cycles;
  if (cycles < m.timer_left) {
    m.timer_left -= cycles;
    return;
  }
  timers_catch_up(m);
}

}  // namespace quillmere
