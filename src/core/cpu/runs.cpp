// The batched interpreter (cpu_run) over decoded runs of code (run_cache.h): a run is fetched and
// decoded once. Each pass through a run goes from one instruction's step to the next (run_step.h).
//
// Why a run never goes stale unnoticed:
// - The ROM and the BIOS do not change while a cartridge runs; reset, installing a BIOS and
//   build_fast_pages (a new ROM, save type or wait states) forget every run.
// - Runs are built only from the ROM, the BIOS, EWRAM and IWRAM. A run in RAM is compared with the
//   memory it was decoded from the first time it starts in a RAM epoch (run_cache.h), and marks the
//   64-byte blocks it lies in. Every write into a marked block moves the epoch on: a store through the direct
//   path (marked_block_written, which also ends the batch after the storing instruction), one through
//   the full path (note_store: the DMA, the BIOS's copies, cheats), and writes that leave no mark
//   (a loaded snapshot, a reset, RAM cleared whole, a restored checkpoint). Until then the marked
//   blocks, and so the runs' code, are as they were compared.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/cpu/cpu.h"
#include "core/cpu/cpu_internal.h"
#include "core/cpu/run_step.h"
#include "core/cpu/spin.h"

namespace quillmere {

using namespace detail;

namespace {

// The stretch of directly readable code around pc. It never crosses a top address byte: a
// neighbouring region may fetch differently (the EEPROM window at 0x0D) or cost differently.
struct CodeWindow {
  u32 start = 0;
  u32 size = 0;  // 0: pc must be fetched through the full bus path
  const u8* data = nullptr;
};

CodeWindow code_window(const Machine& m, u32 pc) {
  const FastPage& page = m.pages[pc >> 24];
  const u32 in_page = pc & page.mask;
  if (in_page >= page.read_limit) return {};
  const u64 page_start = pc - in_page;
  const u64 top_start = pc & 0xFF000000u;
  const u64 lo = std::max(page_start, top_start);
  const u64 hi = std::min(page_start + page.read_limit, top_start + 0x1000000u);
  return {static_cast<u32>(lo), static_cast<u32>(hi - lo), page.data + (lo - page_start)};
}

// Thumb instructions that may set pc or leave Thumb state.
bool thumb_may_branch(u32 op) {
  if ((op & 0xFC00) == 0x4400) {  // high registers: ADD, CMP, MOV, BX
    const u32 kind = (op >> 8) & 3;
    if (kind == 3) return true;
    return kind != 1 && ((op & 7) | ((op >> 4) & 8)) == 15;
  }
  if ((op & 0xFF00) == 0xBD00) return true;                      // POP with pc
  if ((op & 0xF800) == 0xC800 && (op & 0xFF) == 0) return true;  // LDMIA with an empty list loads pc
  if ((op & 0xF000) == 0xD000) return ((op >> 8) & 15) != 14;    // conditional branches, SWI
  return (op & 0xF800) == 0xE000 || (op & 0xF800) == 0xF800;     // B, second half of BL
}

// ARM instructions that may set pc, change state or mode (MSR); some that never do are included,
// which only ends a run early.
bool arm_may_branch(u32 op) {
  if ((op >> 28) == 0xF) return false;  // never executes
  switch ((op >> 25) & 7) {
    case 0:
    case 1:
      if ((op & 0x0FFFFFF0) == 0x012FFF10) return true;  // BX
      if ((op & 0x0DB0F000) == 0x0120F000) return true;  // MSR
      return ((op >> 12) & 15) == 15;                    // data processing or LDRH... into pc
    case 2:
    case 3: return (op & (1u << 20)) && ((op >> 12) & 15) == 15;                // LDR pc
    case 4: return (op & (1u << 20)) && ((op & 0x8000) || (op & 0xFFFF) == 0);  // LDM with pc or none
    case 5: return true;                                                        // B, BL
    case 7: return ((op >> 24) & 15) == 15;                                     // SWI
    default: return false;
  }
}

QM_INLINE u64 load64(const u8* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  return v;
}

// n bytes, 2 to 64 and even; the last chunk may overlap the one before.
QM_INLINE bool same_code(const u8* a, const u8* b, u32 n) {
  if (n >= 8) {
    for (u32 i = 0; i + 8 < n; i += 8) {
      if (load64(a + i) != load64(b + i)) return false;
    }
    return load64(a + n - 8) == load64(b + n - 8);
  }
  if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
  return load16(a) == load16(b);
}

// The one instruction of a run outside directly readable memory: fetched through the full bus path
// each time (the BIOS latch, open bus and the fetch's cost as a step has them).
void fetch_and_execute_thumb(Machine& m, const RunOp&) {
  Cpu& c = m.cpu;
  c.step_cycles = 0;
  const u32 op = bus_fetch16_full(m, c.exec_pc);
  execute_thumb_op(m, op);
}

void fetch_and_execute_arm(Machine& m, const RunOp&) {
  Cpu& c = m.cpu;
  c.step_cycles = 0;
  execute_arm_op(m, bus_fetch32_full(m, c.exec_pc));
}

QM_INLINE bool in_ram(u32 pc) { return region_of(pc) == 2 || region_of(pc) == 3; }

// The BIOS as code: readable only while it runs, which is the only time its runs are used.
CodeWindow bios_window(const Machine& m) { return {0, bios_size, m.bios}; }

// A BIOS fetch leaves the fetched word in the BIOS latch, which reads of the BIOS from elsewhere and
// the snapshot see. Only the last fetch of a run counts, and within the run the BIOS reads as itself,
// so a BIOS run sets the latch once, where it ends or the batch ends inside it.
QM_INLINE void latch_bios_fetch(Machine& m, u32 pc) { m.bios_latch = load32(m.bios + pc); }

u32 bios_run_end(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 fetch) {
  latch_bios_fetch(m, pc - 4);
  return run_end(m, e, pc, cycles, fetch);
}

// Marks the blocks the run lies in, so that stores into them end the batch.
void mark_blocks(Machine& m, const Run& r, u32 pc) {
  const u32 first = m.pages[pc >> 24].marks + ((pc & m.pages[pc >> 24].mask) >> store_mark_shift);
  const u32 last = first + (((pc & (store_block_size - 1)) + r.bytes - 1) >> store_mark_shift);
  for (u32 i = first; i <= last; ++i) m.store_marks[i] |= mark_code;
}

// Decodes the run from pc into r. Outside the ROM, EWRAM, IWRAM and the BIOS's ARM code (the EEPROM
// window, video memory, unmapped space, Thumb code in the BIOS) the run is one instruction that is
// fetched anew each time. (Only an installed BIOS has Thumb code, and runs for it would cost the
// Thumb loop, where games spend their time, a check at every exit.)
template <bool thumb>
[[gnu::noinline]] Run* build_run(Machine& m, Run& r, u32 pc) {
  constexpr u32 width = thumb ? 2 : 4;
  r.key = thumb ? pc | 1 : pc;
  const CodeWindow w = !thumb && pc < bios_size           ? bios_window(m)
                       : in_ram(pc) || region_of(pc) >= 8 ? code_window(m, pc)
                                                          : CodeWindow{};
  const u32 off = pc - w.start;
  if (w.size == 0 || off + width > w.size) {
    r.bytes = 0;
    r.fetch = 0;  // the full fetch charges its own cost
    r.writable = false;
    // The step puts the opcode on the open bus; the fetch replaces it.
    r.ops[0] = RunOp{};
    if constexpr (thumb) {
      r.ops[0].handler.step = &run_step<2, false, &fetch_and_execute_thumb>;
    } else {
      r.ops[0].handler.step = &run_step<4, false, &fetch_and_execute_arm>;
    }
    r.ops[1].handler.step = &run_end;
    r.successor = &r;
    return &r;
  }
  const u8* code = w.data + off;
  const u32 room = std::min<u32>((w.size - off) / width, run_max_ops);
  u32 n = 0;
  while (n < room) {
    const u32 op = thumb ? load16(code + n * 2) : load32(code + n * 4);
    // A Thumb handler reads only the low halfword; its copy in the high one is the open-bus value.
    if constexpr (thumb) {
      r.ops[n] = decode_thumb(op);
      r.ops[n].handler.step = thumb_steps[op >> 6];
      r.ops[n].op = op * 0x00010001u;
    } else {
      r.ops[n] = decode_arm(op);
      r.ops[n].handler.step = arm_step_for(r.ops[n]);
    }
    ++n;
    if (thumb ? thumb_may_branch(op) : arm_may_branch(op)) break;
  }
  r.ops[n].handler.step = !thumb && pc < bios_size ? &bios_run_end : &run_end;
  r.successor = &r;
  r.bytes = n * width;
  assert(n >= 1 && n <= run_max_ops && r.bytes <= sizeof r.copy);  // debug and sanitizer builds
  r.fetch = thumb ? m.wait_s[region_of(pc)] : m.cost_fetch32[region_of(pc)];
  r.writable = in_ram(pc);
  r.checked = m.runs.ram_epoch;
  r.code = code;
  std::memcpy(r.copy, code, r.bytes);
  if (r.writable) mark_blocks(m, r, pc);
  return &r;
}

// A run in RAM found as decoded for the first time in this epoch.
[[gnu::noinline]] Run* checked(Machine& m, Run& r, u32 pc) {
  r.checked = m.runs.ram_epoch;
  mark_blocks(m, r, pc);
  return &r;
}

// r, whose key is pc's, once its code is known to be as decoded.
template <bool thumb>
QM_INLINE Run* checked_run(Machine& m, Run& r, u32 pc) {
  if (!r.writable || r.checked == m.runs.ram_epoch) [[likely]]
    return &r;
  if (same_code(r.code, r.copy, r.bytes)) return checked(m, r, pc);
  return build_run<thumb>(m, r, pc);
}

template <bool thumb>
QM_INLINE Run* run_at(Machine& m, u32 pc) {
  // The region and megabyte bits spread over the table, so that code at the same offsets in the BIOS,
  // ROM and RAM keeps apart. (They were once added unspread: an interrupt handler at 0x030000C0 then
  // took the same slots as the BIOS's interrupt path at 0x00000000, at any table size.)
  Run& r = m.runs.slot[((pc >> (thumb ? 1 : 2)) ^ ((pc >> 20) * 0x1C)) & (run_slots - 1)];
  if (r.key == (thumb ? pc | 1 : pc)) [[likely]]
    return checked_run<thumb>(m, r, pc);
  return build_run<thumb>(m, r, pc);
}

// The run at pc after `from`: most often the one that followed it last time. Any slot whose key is
// pc's holds pc's run, so the remembered slot needs only its key compared.
template <bool thumb>
QM_INLINE Run* run_after(Machine& m, Run* from, u32 pc) {
  Run* r = from->successor;
  if (r->key == (thumb ? pc | 1 : pc)) [[likely]]
    return checked_run<thumb>(m, *r, pc);
  r = run_at<thumb>(m, pc);
  from->successor = r;
  return r;
}

// Where run_in_state stops after an instruction that ended at `next`, going on at pc: the batch may
// have ended inside a BIOS run (ARM only), before its end step.
template <bool thumb>
QM_INLINE u32 leave_state(Machine& m, u32 next, u32 pc) {
  if constexpr (!thumb) {
    if (next - 4 < bios_size) [[unlikely]]
      latch_bios_fetch(m, next - 4);
  }
  return pc;
}

// Code in one state from pc until the batch ends or an instruction leaves that state; returns the
// next instruction's address. Each run's steps run its instructions one after the other
// (run_step.h); only a run's last instruction can branch. Out of line, so that the loop keeps its
// state in registers of its own.
template <bool thumb>
[[gnu::noinline]] u32 run_in_state(Machine& m, u32 pc) {
  Cpu& c = m.cpu;
  if constexpr (thumb) m.spin.branch_pc = 1;
  Run* run = run_at<thumb>(m, pc);
  for (;;) {
    c.branched = false;
    const u32 next = run->ops[0].handler.step(m, run->ops, pc, m.batch_cycles, run->fetch);
    if (!c.branched) [[likely]] {
      pc = next;
    } else {
      pc = c.next_pc;
      if (((c.cpsr & flag_t) != 0) != thumb) return leave_state<thumb>(m, next, pc);
      // A Thumb branch back over at most five instructions may close a loop that spins.
      if constexpr (thumb) {
        if (c.exec_pc - pc <= 10) {
          watch_spin(m, c.exec_pc, pc);
        } else {
          m.spin.branch_pc = 1;
        }
      }
    }
    if (m.batch_cycles >= m.batch_budget) return leave_state<thumb>(m, next, pc);
    run = run_after<thumb>(m, run, pc);
  }
}

}  // namespace

void forget_runs(Machine& m) {
  for (Run& r : m.runs.slot) r.key = run_no_key;
  for (u8& mark : m.store_marks) mark &= static_cast<u8>(~mark_code);
}

namespace detail {

u32 run_end(Machine& m, const RunOp*, u32 pc, u32 cycles, u32) {
  m.batch_cycles = cycles;
  return pc;
}

void marked_block_written(Machine& m, u32 mark) {
  const bool code = m.store_marks[mark] & mark_code;
  // Written now; and the runs there are compared again before they next run.
  m.store_marks[mark] = 0;
  if (code) {
    note_code_may_change(m);
    end_batch(m);
  }
}

}  // namespace detail

// Instruction after instruction without the interrupt check. Within a batch the T bit changes only
// with a branch (BX) or in an instruction that ends the batch (a software interrupt, a restored
// cpsr), so each state runs in its own loop.
void cpu_run(Machine& m) {
  Cpu& c = m.cpu;
  hold_flags(c);
  u32 pc = c.exec_pc;
  // Every step costs at least its fetch, so the loop always moves time on.
  do {
    pc = (c.cpsr & flag_t) ? run_in_state<true>(m, pc) : run_in_state<false>(m, pc);
  } while (m.batch_cycles < m.batch_budget);
  // As after a step: both hold the next instruction.
  c.exec_pc = pc;
  c.next_pc = pc;
  release_flags(c);
}

}  // namespace quillmere
