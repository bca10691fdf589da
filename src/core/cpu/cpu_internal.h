// Helpers shared by the CPU step and the two decoders: branch, shifter, flags, banked registers and
// the decode tables. Internal to src/core.
#pragma once

#include <array>

#include "core/cpu/cpu.h"
#include "core/memory/bus_inline.h"

namespace quillmere::detail {

// Bank index per mode number: unknown modes use bank 0.
inline constexpr std::array<u8, 32> mode_bank = [] {
  std::array<u8, 32> t{};
  t[mode_fiq & 31] = 1;
  t[mode_irq & 31] = 2;
  t[mode_svc & 31] = 3;
  t[mode_abort & 31] = 4;
  t[mode_undef & 31] = 5;
  return t;
}();

QM_INLINE u32 bank_of(u32 cpsr) { return mode_bank[cpsr & 31]; }

// Conditions 0-14 on the flags as the interpreter holds them (CpuFlags); 15 never passes. Each case
// reads only the flags it tests; with a constant condition this folds to one or two tests.
QM_INLINE bool condition_passed(u32 cond, const Cpu& c) {
  const CpuFlags& f = c.flags;
  switch (cond) {
    case 0x0: return f.z == 0;
    case 0x1: return f.z != 0;
    case 0x2: return f.c != 0;
    case 0x3: return f.c == 0;
    case 0x4: return static_cast<s32>(f.n) < 0;
    case 0x5: return static_cast<s32>(f.n) >= 0;
    case 0x6: return f.v != 0;
    case 0x7: return f.v == 0;
    case 0x8: return f.c != 0 && f.z != 0;
    case 0x9: return f.c == 0 || f.z == 0;
    case 0xA: return (f.n >> 31) == f.v;
    case 0xB: return (f.n >> 31) != f.v;
    case 0xC: return f.z != 0 && (f.n >> 31) == f.v;
    case 0xD: return f.z == 0 || (f.n >> 31) != f.v;
    case 0xE: return true;
    default: return false;
  }
}

// The number of registers in a 16-bit register list. Bit arithmetic rather than std::popcount: the
// portable build has no popcount instruction, so GCC makes that a call into libgcc (about 25,000
// host instructions a frame in a game that pushes and pops a lot).
QM_INLINE u32 registers_in(u32 list) {
  list = list - ((list >> 1) & 0x5555);
  list = (list & 0x3333) + ((list >> 2) & 0x3333);
  list = (list + (list >> 4)) & 0x0F0F;
  return (list + (list >> 8)) & 0x1F;
}

QM_INLINE u32 ror32(u32 v, u32 s) {
  s &= 31;
  return s ? (v >> s) | (v << (32 - s)) : v;
}

QM_INLINE u32 carry_flag(const Cpu& c) { return c.flags.c; }

// Shift by an immediate amount (0-31): LSR/ASR #0 mean 32, ROR #0 is RRX.
template <u32 type>
QM_INLINE u32 shift_imm(u32 v, u32 amount, u32 cin, u32& cout) {
  if constexpr (type == 0) {
    if (amount == 0) {
      cout = cin;
      return v;
    }
    cout = (v >> (32 - amount)) & 1;
    return v << amount;
  } else if constexpr (type == 1) {
    if (amount == 0) {
      cout = v >> 31;
      return 0;
    }
    cout = (v >> (amount - 1)) & 1;
    return v >> amount;
  } else if constexpr (type == 2) {
    if (amount == 0) {
      cout = v >> 31;
      return static_cast<u32>(static_cast<s32>(v) >> 31);
    }
    cout = (v >> (amount - 1)) & 1;
    return static_cast<u32>(static_cast<s32>(v) >> amount);
  } else {
    if (amount == 0) {
      cout = v & 1;
      return (cin << 31) | (v >> 1);
    }
    cout = (v >> (amount - 1)) & 1;
    return (v >> amount) | (v << (32 - amount));
  }
}

// Shift by the low byte of a register: amount 0 keeps value and carry; 32 and above saturate.
template <u32 type>
QM_INLINE u32 shift_reg(u32 v, u32 amount, u32 cin, u32& cout) {
  if (amount == 0) {
    cout = cin;
    return v;
  }
  if constexpr (type == 0) {
    if (amount < 32) {
      cout = (v >> (32 - amount)) & 1;
      return v << amount;
    }
    cout = amount == 32 ? (v & 1) : 0;
    return 0;
  } else if constexpr (type == 1) {
    if (amount < 32) {
      cout = (v >> (amount - 1)) & 1;
      return v >> amount;
    }
    cout = amount == 32 ? (v >> 31) : 0;
    return 0;
  } else if constexpr (type == 2) {
    if (amount < 32) {
      cout = (v >> (amount - 1)) & 1;
      return static_cast<u32>(static_cast<s32>(v) >> amount);
    }
    cout = v >> 31;
    return static_cast<u32>(static_cast<s32>(v) >> 31);
  } else {
    amount &= 31;
    if (amount == 0) {
      cout = v >> 31;
      return v;
    }
    cout = (v >> (amount - 1)) & 1;
    return (v >> amount) | (v << (32 - amount));
  }
}

QM_INLINE void set_nz(Cpu& c, u32 res) {
  c.flags.n = res;
  c.flags.z = res;
}
QM_INLINE void set_nzc(Cpu& c, u32 res, u32 carry) {
  set_nz(c, res);
  c.flags.c = static_cast<u8>(carry);
}

// a + b + carry_in with the flags an ARM adder produces (SUB is a + ~b + 1).
struct AddResult {
  u32 value;
  u32 carry;
  u32 overflow;
};
QM_INLINE AddResult add_with_carry(u32 a, u32 b, u32 cin) {
  // Most callers pass a constant carry: plain addition (0), or subtraction of ~b (1), whose carry is
  // "no borrow" and whose overflow is that of the signed subtraction. The compiler's overflow
  // built-ins read both from the host's flags.
  if (__builtin_constant_p(cin) && cin == 0) {
    u32 res;
    s32 signed_res;
    const bool carry = __builtin_add_overflow(a, b, &res);
    const bool overflow = __builtin_add_overflow(static_cast<s32>(a), static_cast<s32>(b), &signed_res);
    return {res, carry, overflow};
  }
  if (__builtin_constant_p(cin) && cin == 1) {
    const u32 subtrahend = ~b;
    s32 signed_res;
    const bool overflow = __builtin_sub_overflow(static_cast<s32>(a), static_cast<s32>(subtrahend), &signed_res);
    return {a - subtrahend, a >= subtrahend, overflow};
  }
  const u64 sum = static_cast<u64>(a) + b + cin;
  const u32 res = static_cast<u32>(sum);
  return {res, static_cast<u32>(sum >> 32), ((a ^ res) & (b ^ res)) >> 31};
}
QM_INLINE void set_nzcv(Cpu& c, const AddResult& r) {
  set_nz(c, r.value);
  c.flags.c = static_cast<u8>(r.carry);
  c.flags.v = static_cast<u8>(r.overflow);
}

// cpsr's bits 28-31 from the flags held apart, for a reader of cpsr inside the interpreter (MRS, MSR,
// software interrupts) or outside it.
QM_INLINE void flags_to_cpsr(Cpu& c) {
  c.cpsr = (c.cpsr & 0x0FFFFFFF) | (c.flags.n & flag_n) | (c.flags.z == 0 ? flag_z : 0) |
           (static_cast<u32>(c.flags.c) << 29) | (static_cast<u32>(c.flags.v) << 28);
}
// The flags held apart from cpsr's bits 28-31, after anything that wrote cpsr.
QM_INLINE void flags_from_cpsr(Cpu& c) {
  c.flags.n = c.cpsr & flag_n;
  c.flags.z = ~c.cpsr & flag_z;
  c.flags.c = static_cast<u8>((c.cpsr >> 29) & 1);
  c.flags.v = static_cast<u8>((c.cpsr >> 28) & 1);
}

// Entering the interpreter: it holds the flags apart until release_flags.
QM_INLINE void hold_flags(Cpu& c) {
  flags_from_cpsr(c);
  c.flags.apart = true;
}
// Leaving it: cpsr carries the flags again, and the fields return to the values hold_flags would
// give them, so that two machines in the same state compare equal byte for byte.
QM_INLINE void release_flags(Cpu& c) {
  flags_to_cpsr(c);
  flags_from_cpsr(c);
  c.flags.apart = false;
}

// branch_to in a known state: align for it and charge the target's first access. exec_pc keeps the
// executing instruction until the step ends, when it takes next_pc.
template <bool thumb>
QM_INLINE void branch_in_state(Machine& m, u32 addr) {
  Cpu& c = m.cpu;
  c.branched = true;
  const u32 r = region_of(addr);
  if constexpr (thumb) {
    c.next_pc = addr & ~1u;
    c.step_cycles += m.wait_n[r];
  } else {
    c.next_pc = addr & ~3u;
    c.step_cycles += m.wait_n[r] + m.wait_s[r];
  }
}
// branch_to for the T bit in effect; Thumb branches other than BX and ARM branches that restore no
// cpsr know their state at compile time.
QM_INLINE void branch(Machine& m, u32 addr) {
  if (m.cpu.cpsr & flag_t) branch_in_state<true>(m, addr);
  else branch_in_state<false>(m, addr);
}
QM_INLINE void thumb_branch_to(Machine& m, u32 addr) { branch_in_state<true>(m, addr); }
QM_INLINE void arm_branch_to(Machine& m, u32 addr) { branch_in_state<false>(m, addr); }

// The batch the instruction runs in (Machine::run_frame) ends after it: cpsr.I may have been cleared,
// and the next instruction must see the interrupt check.
QM_INLINE void end_batch(Machine& m) { m.batch_budget = 0; }

// cpsr = SPSR of the current mode, switching the register bank to the restored mode. Out of line
// and cold: the handlers that may need it stay free of call set-up on their common path.
[[gnu::cold]] void restore_cpsr(Machine& m);

QM_INLINE u32 rotate_misaligned_word(u32 word, u32 addr) { return ror32(word, (addr & 3) * 8); }

using ArmHandler = void (*)(Machine&, const RunOp&);
using ThumbHandler = void (*)(Machine&, const RunOp&);
// ARM: indexed by bits 20-27 and 4-7 of the opcode (arm_key), and above them by what decode_arm
// found out about the rest; Thumb: by bits 6-15.
inline constexpr u32 arm_table_size = 4 * 4096;
extern const std::array<ArmHandler, arm_table_size> arm_handlers;
extern const std::array<ThumbHandler, 1024> thumb_handlers;
// Thumb: each handler as a step of a decoded run (run_step.h), by bits 6-15.
extern const std::array<RunStep, 1024> thumb_steps;
// The Thumb instruction changes nothing but r0-r7 and the flags and costs its fetch alone.
bool thumb_is_quiet(u32 op);
// ARM: the step of a decoded instruction in a run; and whether that step is quiet (changes r0-r14
// and the flags only, reads no r15, costs its fetch alone).
RunStep arm_step_for(const RunOp& o);
bool arm_is_quiet(u32 op);

// An ARM opcode decoded: its handler (which tests the condition), register numbers, shift amount and
// immediate.
RunOp decode_arm(u32 op);
// Executes one ARM opcode, its condition included, decoded through a small cache (the stepwise rules
// and fetches outside a run, such as the BIOS's).
QM_INLINE void execute_arm_op(Machine& m, u32 op) {
  RunOp& o = m.runs.fetched[(op ^ (op >> 12) ^ (op >> 20)) & (run_fetched_slots - 1)];
  if (o.op != op || o.handler.arm == nullptr) [[unlikely]]
    o = decode_arm(op);
  o.handler.arm(m, o);
}

// A Thumb opcode decoded: its handler, register numbers and immediate.
RunOp decode_thumb(u32 op);
// Decodes and executes one Thumb opcode (the stepwise rules and fetches outside a run).
QM_INLINE void execute_thumb_op(Machine& m, u32 op) {
  const RunOp o = decode_thumb(op);
  o.handler.thumb(m, o);
}

// Bits 20-27 over bits 4-7: ((op >> 16) & 0xFF0) | ((op >> 4) & 0xF). The multiplication adds a
// copy of the masked bits 12 places up, which puts bits 4-7 right below bits 20-27 without carries.
QM_INLINE constexpr u32 arm_key(u32 op) { return ((op & 0x0FF000F0u) * 0x1001u) >> 16; }
static_assert(arm_key(0xFFFFFFFFu) == 0xFFF && arm_key(0xE0123456u) == 0x015 && arm_key(0x0A5000A0u) == 0xA5A);

}  // namespace quillmere::detail
