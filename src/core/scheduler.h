// Time inside the core: the timers and the DMA engine as the frame loop and the triggers use them.
#pragma once

#include "core/machine.h"

namespace quillmere {

inline constexpr int irq_vblank = 0;
inline constexpr int irq_hblank = 1;
inline constexpr int irq_vcount = 2;
inline constexpr int irq_timer0 = 3;
inline constexpr int irq_dma0 = 8;
inline constexpr int irq_keypad = 12;

inline constexpr int dma_immediate = 0;
inline constexpr int dma_vblank = 1;
inline constexpr int dma_hblank = 2;
inline constexpr int dma_fifo = 3;  // sound FIFO on channels 1 and 2; never starts on 0 and 3

// Counts `cycles` on every running timer, in order 0 to 3, with overflows and cascades.
void timers_advance(Machine& m, u32 cycles);
// Cycles until the first running timer overflows; 0xFFFFFFFF when none runs.
u32 next_timer_event(const Machine& m);
// The frame loop's timers: cycles pile up in timer_lag and are counted only when an overflow is due.
void timers_pass(Machine& m, u32 cycles);
// Counts the piled-up cycles, so that the timer fields are exact; before anything changes them.
void timers_catch_up(Machine& m);
// The counter a read sees now: the counted value plus what timer_lag and the running batch add.
u16 timer_counter_now(const Machine& m, int timer);

// One frame by the plain rules, one instruction at a time: every step is followed by the timers, the
// sound unit and the line timing with that step's cycles. Machine::run_frame takes shortcuts that must
// leave the machine exactly as this does; tests hold the two side by side and the speed harness
// counts instructions with it. Returns the number of instructions executed.
u64 run_frame_stepwise(Machine& m);

// Hands the cycles of a running batch to the units at once and ends the batch after the current
// instruction. I/O writes that the units can notice and software interrupts call it first, so that
// whatever the CPU changes in the units meets them exactly where the plain rules would have them
// (reads need not: see io.cpp); outside a batch it changes nothing.
void sync_units(Machine& m);

// Carries out one transfer of channel `ch` with its latched addresses and count.
void dma_run(Machine& m, int ch);

}  // namespace quillmere
