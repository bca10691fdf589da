// A pass of a loop is a function of the registers, the flags, memory and the I/O registers. Inside a
// batch memory changes only through the CPU's own stores, and the I/O registers a load can see change
// only at events, which a batch never holds, except a running timer's counter. So a loop whose body
// is straight-line code without stores, branches or mode changes, that arrives at its branch with the
// same registers and flags as on the pass before without reading a running timer, makes exactly the
// same pass again, with the same cycles, for as long as the batch lasts. Skipping whole passes leaves
// every register, flag, memory byte, open-bus value and cycle count as running them would; the loop
// then runs its last passes itself up to the batch's end.
#include "core/cpu/spin.h"

#include "core/memory/bus_inline.h"

namespace quillmere {

namespace {

// Thumb instructions that change nothing but registers and flags (loads included), and never pc.
bool only_computes_or_loads(u32 op) {
  switch (op >> 12) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x3: return true;  // shifts, add/subtract, immediates
    case 0x4:
      if ((op & 0xFC00) == 0x4000) return true;  // ALU operations
      if ((op & 0xFC00) == 0x4400) {             // high registers: ADD, CMP, MOV, BX
        const u32 opcode = (op >> 8) & 3;
        if (opcode == 3) return false;
        return opcode == 1 || (((op >> 4) & 8) | (op & 7)) != 15;
      }
      return true;                          // LDR from a pc-relative address
    case 0x5: return ((op >> 9) & 7) >= 3;  // register offset: the loads
    case 0x6:
    case 0x7:
    case 0x8:
    case 0x9: return (op & 0x0800) != 0;       // immediate offsets: the loads
    case 0xA: return true;                     // an address from pc or sp
    case 0xB: return (op & 0xFF00) == 0xB000;  // sp adjustment, not PUSH or POP
    default: return false;
  }
}

bool is_plain_branch(u32 op) { return ((op & 0xF000) == 0xD000 && ((op >> 8) & 15) < 14) || (op & 0xF800) == 0xE000; }

// The loop from target up to its branch at branch_pc, read straight from the direct-access pages.
bool loop_is_pure(const Machine& m, u32 target, u32 branch_pc) {
  if (m.has_eeprom) return false;  // an EEPROM read moves its bit pointer on
  for (u32 pc = target; pc <= branch_pc; pc += 2) {
    const FastPage& page = m.pages[pc >> 24];
    const u32 off = pc & page.mask;
    if (off + 2 > page.read_limit) return false;
    const u32 op = detail::load16(page.data + off);
    if (pc == branch_pc ? !is_plain_branch(op) : !only_computes_or_loads(op)) return false;
  }
  return true;
}

bool same_state(const SpinWatch& w, const Cpu& c) {
  for (int i = 0; i < 15; ++i) {
    if (w.r[i] != c.r[i]) return false;
  }
  return w.n == c.flags.n && w.z == c.flags.z && w.c == c.flags.c && w.v == c.flags.v;
}

void remember(SpinWatch& w, const Machine& m) {
  const Cpu& c = m.cpu;
  for (int i = 0; i < 15; ++i) w.r[i] = c.r[i];
  w.n = c.flags.n;
  w.z = c.flags.z;
  w.c = c.flags.c;
  w.v = c.flags.v;
  w.cycles_at = m.batch_cycles;
  w.clock_read = false;
}

}  // namespace

void watch_spin(Machine& m, u32 branch_pc, u32 target) {
  SpinWatch& w = m.spin;
  if (w.branch_pc != branch_pc) {
    w.branch_pc = branch_pc;
    w.pure = loop_is_pure(m, target, branch_pc);
    if (w.pure) remember(w, m);
    return;
  }
  if (!w.pure) return;
  if (w.clock_read || !same_state(w, m.cpu)) {
    remember(w, m);
    return;
  }
  const u32 lap = m.batch_cycles - w.cycles_at;
  if (m.batch_cycles < m.batch_budget && lap != 0) {
    const u32 laps = (m.batch_budget - m.batch_cycles - 1) / lap;
    m.batch_cycles += laps * lap;
  }
  w.cycles_at = m.batch_cycles;
}

}  // namespace quillmere
