// The ARM7TDMI interpreter: one instruction per cpu_step, interrupt entry,
// mode banking and the cycle model.
#pragma once

#include "core/machine.h"

namespace quillmere {

// Executes one instruction after taking a pending interrupt; its cost is left in cpu.step_cycles.
void cpu_step(Machine& m);
// Runs instructions without the interrupt check while batch_cycles, to which each adds its cost, stays
// below batch_budget; always at least one. Machine::run_frame says when this is the same as stepping.
void cpu_run(Machine& m);
// Forgets every decoded run (cpu/runs.cpp): after the ROM or the direct-access pages change.
void forget_runs(Machine& m);
// Direct start at 0x08000000, or the real-BIOS boot at 0 when a BIOS is installed and boot_bios is set.
void cpu_reset(Machine& m);

// While instructions run, the interpreter keeps N, Z, C and V apart from cpsr (Cpu::flags) and
// writes them back when it returns. Code it calls that reads cpsr (the I/O units through sync_units)
// calls this first; outside the interpreter it does nothing.
void materialize_cpsr(Machine& m);

void switch_mode(Machine& m, u32 mode);
u32 read_spsr(const Machine& m);
void write_spsr(Machine& m, u32 value);
// Sets exec_pc (aligned for the current T bit), marks the step as branched, charges the target's cost.
void branch_to(Machine& m, u32 addr);
// Software interrupt number n from ARM (comment bits 16-23) or Thumb (bits 0-7).
void software_interrupt(Machine& m, u32 number);

// Executes an already fetched opcode at exec_pc (cpu_step's steps 3-5 without the fetch).
void execute_arm(Machine& m, u32 op);
void execute_thumb(Machine& m, u32 op);

}  // namespace quillmere
