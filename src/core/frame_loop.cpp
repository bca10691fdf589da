// The frame loop: Machine::run_frame, which runs the CPU in batches between the units' events, and
// the plain rules it must match, which hand each instruction's cycles to the timers, the sound unit
// and the line timing one at a time.
#include "core/frame_loop.h"

#include <algorithm>
#include <cassert>

#include "core/cpu/cpu.h"
#include "core/memory/io.h"
#include "core/timers.h"
#include "core/units.h"

namespace quillmere {

namespace {

// Time reaches the units in a fixed order: timers, sound unit, line timing. The frame loop's timers
// count lazily (timers_pass); the stepwise rules count every step's cycles at once.
template <bool lazy>
void advance_units(Machine& m, u32 cycles) {
  if constexpr (lazy) {
    timers_pass(m, cycles);
  } else {
    timers_advance(m, cycles);
  }
  sound_advance(m, cycles);
  picture_advance(m, cycles);
}

// Cycles until the next timer overflow, as each way of counting knows it.
template <bool lazy>
u32 cycles_to_timer_event(const Machine& m) {
  if constexpr (lazy) {
    return m.timer_left;
  } else {
    return next_timer_event(m);
  }
}

// One turn of the frame loop by the plain rules; returns the number of instructions executed (0 or 1).
template <bool lazy>
u64 plain_turn(Machine& m) {
  u32 c;
  u64 steps = 0;
  if (!m.halted) {
    cpu_step(m);
    c = m.cpu.step_cycles;
    steps = 1;
  } else if (io_get16(m, reg::ie) & io_get16(m, reg::if_)) {
    // Waking from halt ignores IME: with IME clear the CPU simply continues after the halt.
    m.halted = false;
    cpu_step(m);
    c = m.cpu.step_cycles;
    steps = 1;
  } else {
    // Nothing can change until the next timer, sample or line event: jump straight to it.
    c = std::min({cycles_to_timer_event<lazy>(m), cycles_to_line_event(m), cycles_to_next_sample(m)});
  }
  if (c == 0) c = 1;
  advance_units<lazy>(m, c);
  return steps;
}

// A halted CPU that nothing wakes, moved on to the next event. The plain rules also stop at every
// sample; that stop can go when the next line event comes before any timer overflow and before the
// frame sequencer's step. While the CPU is halted only those events change what a sample is made of
// (a timer overflow feeds the FIFOs, a line event may start a DMA), and the sound unit makes its
// samples before the line timing runs, so one hand-over up to the line event makes the same samples
// from the same state.
void skip_halted(Machine& m) {
  const u32 to_timer = m.timer_left;
  const u32 to_line = cycles_to_line_event(m);
  u32 c;
  if (to_line < to_timer && to_line < cycles_to_sequencer_step(m)) c = to_line;
  else c = std::min({to_timer, to_line, cycles_to_next_sample(m)});
  advance_units<true>(m, c == 0 ? 1 : c);
}

// The interrupt check of the next instruction would enter the handler.
bool interrupt_due(const Machine& m) {
  return !(m.cpu.cpsr & flag_i) && (m.io[reg::ime] & 1) && (io_get16(m, reg::ie) & io_get16(m, reg::if_));
}

}  // namespace

u64 run_frame_stepwise(Machine& m) {
  u64 steps = 0;
  timers_catch_up(m);
  m.frame_ready = false;
  while (!m.frame_ready) steps += plain_turn<false>(m);
  sound_settle(m);
  ++m.frame_count;
  battery_autosave_tick(m);
  return steps;
}

void sync_units(Machine& m) {
  materialize_cpsr(m);
  m.batch_budget = 0;
  const u32 cycles = m.batch_cycles;
  if (cycles == 0) return;
  m.batch_cycles = 0;  // first, in case the units reach the I/O space themselves (a DMA)
  advance_units<true>(m, cycles);
}

// The plain rules hand every instruction's cycles to the units before the next instruction runs.
// Between events that hand-over is pure counting: a timer adds ticks and keeps a remainder, the line
// timing and the frame sequencer add to their counters, and nothing the CPU can see changes. A sample
// is an event the CPU cannot see either: it is made from the sound registers and channels, which
// only I/O writes, timer overflows (the FIFOs) and sequencer steps change. So a batch of instructions
// may run first as long as the cycles of all but its last instruction stay below the distance to the
// next timer overflow, line event and sequencer step; then those cycles are handed over in one go
// (making the same samples from the same state) and the last instruction's cycles after them, which
// meets any event exactly as that instruction's own step would have. The CPU sees the units' state
// only through
//   - the I/O registers and software interrupts: writes the units can notice and software
//     interrupts call sync_units first, which hands over the cycles of the finished instructions
//     and ends the batch after the current one; reads answer from the units' state as it stands,
//     which no event changes before the batch ends (a timer's counter adds the cycles it has not
//     counted yet);
//   - interrupts: IF changes only on events and I/O writes, IE and IME only on I/O writes, and an
//     instruction that may clear cpsr.I ends the batch (end_batch), so the interrupt check, skipped
//     inside a batch, could not have fired there;
//   - halting, which only an I/O write or a software interrupt does.
// A pending interrupt, a halted CPU and a waking one take the plain turn.
void Machine::run_frame() {
  timers_catch_up(*this);
  frame_ready = false;
  while (!frame_ready) {
    if (halted && !(io_get16(*this, reg::ie) & io_get16(*this, reg::if_))) {
      skip_halted(*this);
      continue;
    }
    if (halted || interrupt_due(*this)) {
      plain_turn<true>(*this);
      continue;
    }
    batch_budget = std::min({timer_left, cycles_to_line_event(*this), cycles_to_sequencer_step(*this)});
    batch_cycles = 0;
    cpu_run(*this);
    const u32 last = cpu.step_cycles;
    const u32 before_last = batch_cycles - last;  // 0 when an I/O access already handed them over
    batch_cycles = 0;
    batch_budget = 0;
    if (before_last != 0) advance_units<true>(*this, before_last);
    advance_units<true>(*this, last);
  }
  timers_catch_up(*this);  // between frames the timer fields are exact (snapshots, tests)
  sound_settle(*this);     // and every sample due is made
  // Checked in debug and sanitizer builds: what machine.h says holds between frames.
  assert(timer_lag == 0 && silent_samples == 0 && batch_cycles == 0 && batch_budget == 0);
  ++frame_count;
  battery_autosave_tick(*this);
}

}  // namespace quillmere
