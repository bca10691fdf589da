// The frame loop: Machine::run_frame with its batches, and the plain one-step-at-a-time rules it
// must match.
#pragma once

#include "core/machine.h"

namespace quillmere {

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

}  // namespace quillmere
