// One instruction of a decoded run as a step that hands over to the next one's step (run_cache.h).
// Internal to the CPU.
//
// The batch's cycle count and the run's fetch cost travel from step to step in registers; the budget
// is read from the machine where it is compared, which leaves the handlers one register more.
// The memory fields the rest of the machine reads while an instruction runs (exec_pc, step_cycles,
// the open bus, batch_cycles) are written only before an instruction that can look at them: a quiet
// instruction changes registers and flags alone, so nothing can observe it running. When the batch
// ends after a quiet instruction, its step writes what that instruction would have left.
#pragma once

#include "core/cpu/cpu_internal.h"

namespace quillmere::detail {

// The step after the last instruction of a run: back to the run loop with the next address.
u32 run_end(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 fetch);

// Kinds of step:
// - quiet (run_step<..., true, ...>): changes registers r0-r14 and the flags only, at the cost of its
//   fetch alone; so does an ARM instruction whose condition fails;
// - watched (run_step<..., false, ...>): sees or changes more (pc, the cycles, memory through the full
//   paths), so the fields others read are written before it runs;
// - branch (step_on_branching): B, BL and conditional branches, which change only pc (and the link
//   register) at a cost known from the target;
// - memory (run_step_memory): a single load or store on the direct-access pages, which needs no call
//   and so no stack frame on its common path.

// After an instruction nothing could watch, which cost `cost`: the next step, or the end of the batch
// with the fields as that instruction's own step would have left them.
template <u32 width>
QM_INLINE u32 step_on_quietly(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 fetch, u32 cost) {
  cycles += cost;
  if (cycles >= m.batch_budget) [[unlikely]] {
    m.cpu.step_cycles = cost;
    m.open_bus = e->op;
    m.batch_cycles = cycles;
    return pc + width;
  }
  return e[1].handler.step(m, e + 1, pc + width, cycles, fetch);
}

// After a branch to target (aligned) whose first access costs target_cost: as after a quiet
// instruction, with what the run loop reads about the branch.
template <u32 width>
QM_INLINE u32 step_on_branching(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 fetch, u32 target,
                                u32 target_cost) {
  m.cpu.branched = true;
  m.cpu.next_pc = target;
  m.cpu.exec_pc = pc;
  return step_on_quietly<width>(m, e, pc, cycles, fetch, fetch + target_cost);
}

// Before a watched instruction: the fields its handler and the I/O units read.
QM_INLINE void prepare_watched(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 fetch) {
  m.cpu.exec_pc = pc;
  m.cpu.step_cycles = fetch;
  m.open_bus = e->op;
  m.batch_cycles = cycles;
}

// After it: an I/O access may have handed the cycles over (batch_cycles back to 0) and ended the batch.
template <u32 width>
QM_INLINE u32 step_on_watched(Machine& m, const RunOp* e, u32 pc, u32 fetch) {
  const u32 cycles = m.batch_cycles + m.cpu.step_cycles;
  if (cycles >= m.batch_budget) [[unlikely]] {
    m.batch_cycles = cycles;
    return pc + width;
  }
  return e[1].handler.step(m, e + 1, pc + width, cycles, fetch);
}

// Steps are reached through pointers only; out of line also where one names another (a memory step's
// `elsewhere`), so that the other's call and stack frame stay off the common path.
#define QM_STEP [[gnu::noinline]]

// pc_ahead: the instruction reads r15, which is this far ahead of it.
template <u32 width, bool quiet, auto execute, u32 pc_ahead = 0>
QM_STEP u32 run_step(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 fetch) {
  if constexpr (pc_ahead != 0) m.cpu.r[15] = pc + pc_ahead;
  if constexpr (quiet) {
    execute(m, *e);
    return step_on_quietly<width>(m, e, pc, cycles, fetch, fetch);
  } else {
    prepare_watched(m, e, pc, cycles, fetch);
    execute(m, *e);
    return step_on_watched<width>(m, e, pc, fetch);
  }
}

// A single load or store on the direct-access pages (DirectBus). Where they do not cover it (I/O,
// save memory, decoded code), the instruction changes its step for `elsewhere`, a watched step that
// takes the full paths, and runs that from then on: such an access usually goes there again.
template <u32 width, class Format, u32 pc_ahead, RunStep elsewhere>
QM_STEP u32 run_step_memory(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 fetch) {
  if constexpr (pc_ahead != 0) m.cpu.r[15] = pc + pc_ahead;
  DirectBus bus{m};
  Format::run(m, *e, bus);
  if (bus.missed) [[unlikely]] {
    // The run cache owns its instructions; only the step const-qualifies them.
    const_cast<RunOp*>(e)->handler.step = elsewhere;
    return elsewhere(m, e, pc, cycles, fetch);
  }
  return step_on_quietly<width>(m, e, pc, cycles, fetch, fetch + bus.cycles);
}

}  // namespace quillmere::detail
