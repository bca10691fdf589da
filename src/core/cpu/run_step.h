// One instruction of a decoded run as a step that hands over to the next one's step (run_cache.h).
// Internal to the CPU.
//
// The batch's cycle count, its budget and the run's fetch cost travel from step to step in registers.
// The memory fields the rest of the machine reads while an instruction runs (exec_pc, step_cycles,
// the open bus, batch_cycles) are written only before an instruction that can look at them: a quiet
// instruction changes registers and flags alone, so nothing can observe it running. When the batch
// ends after a quiet instruction, its step writes what that instruction would have left.
#pragma once

#include "core/cpu/cpu_internal.h"

namespace quillmere::detail {

// The step after the last instruction of a run: back to the run loop with the next address.
u32 run_end(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 budget, u32 fetch);

// Kinds of step:
// - quiet (run_step<..., true, ...>): changes registers r0-r14 and the flags only, at the cost of its
//   fetch alone;
// - watched (run_step<..., false, ...>): sees or changes more (pc, the cycles, memory through the full
//   paths), so the fields others read are written before it runs;
// - memory (run_step_memory): a single load or store on the direct-access pages, which needs no call
//   and so no stack frame on its common path.

template <u32 width, bool quiet, auto execute>
u32 run_step(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 budget, u32 fetch) {
  Cpu& c = m.cpu;
  if constexpr (quiet) {
    execute(m, *e);
    cycles += fetch;
  } else {
    c.exec_pc = pc;
    c.step_cycles = fetch;
    m.open_bus = e->op;
    m.batch_cycles = cycles;
    execute(m, *e);
    // An I/O access may have handed the cycles over (batch_cycles back to 0) and ended the batch.
    cycles = m.batch_cycles + c.step_cycles;
    budget = m.batch_budget;
  }
  if (cycles >= budget) [[unlikely]] {
    if constexpr (quiet) {
      c.step_cycles = fetch;
      m.open_bus = e->op;
    }
    m.batch_cycles = cycles;
    return pc + width;
  }
  return e[1].handler.step(m, e + 1, pc + width, cycles, budget, fetch);
}

// A single load or store on the direct-access pages (DirectBus). Where they do not cover it (I/O,
// save memory, decoded code), the instruction changes its step for `elsewhere`, a watched step that
// takes the full paths, and runs that from then on: such an access usually goes there again.
// pc_ahead: the format reads r15, which is this far ahead of the instruction.
template <u32 width, class Format, u32 pc_ahead, RunStep elsewhere>
u32 run_step_memory(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 budget, u32 fetch) {
  Cpu& c = m.cpu;
  if constexpr (pc_ahead != 0) c.r[15] = pc + pc_ahead;
  DirectBus bus{m};
  Format::run(m, *e, bus);
  if (bus.missed) [[unlikely]] {
    // The run cache owns its instructions; only the step const-qualifies them.
    const_cast<RunOp*>(e)->handler.step = elsewhere;
    return elsewhere(m, e, pc, cycles, budget, fetch);
  }
  const u32 cost = fetch + bus.cycles;
  cycles += cost;
  if (cycles >= budget) [[unlikely]] {
    c.step_cycles = cost;
    m.open_bus = e->op;
    m.batch_cycles = cycles;
    return pc + width;
  }
  return e[1].handler.step(m, e + 1, pc + width, cycles, budget, fetch);
}

}  // namespace quillmere::detail
