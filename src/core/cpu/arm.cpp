// The ARM-state decoder. A 4096-entry table indexed by opcode bits 20-27 and 4-7 selects a
// handler specialised at compile time for those bits; the decoder's priority order (rows 1-12)
// is resolved when the table is built, and the few rows that also test other bits (BX, SWP, MRS, MSR)
// check them at run time and fall back to the next row. decode_arm takes the register numbers, the
// shift amount and the immediate out of the opcode once, when a run is built, and the handlers read
// them from the RunOp.
#include <bit>
#include <utility>

#include "core/cpu/cpu_internal.h"
#include "core/cpu/run_step.h"

namespace quillmere::detail {

namespace {

// The opcode bits a table key stands for.
constexpr u32 key_bits(u32 k) { return ((k & 0xFF0) << 16) | ((k & 0xF) << 4); }

// What decode_arm found out beyond the key, for the handlers where it saves work (the table's
// variants, bits 12-13 of the index).
constexpr u32 rd_not_pc = 1;  // bits 12-15 are not 15: no result or load goes to pc, no store of pc
constexpr u32 unshifted = 2;  // bits 4-11 are 0: the register operand or offset is taken as it is

// ---------------------------------------------------------------------------------------------------
// Data processing (row 10)

template <u32 K, u32 V>
void arm_data_processing(Machine& m, const RunOp& o) {
  constexpr u32 I = key_bits(K);
  constexpr bool imm = (I >> 25) & 1;
  constexpr u32 opcode = (I >> 21) & 15;
  constexpr bool s = (I >> 20) & 1;
  constexpr bool reg_shift = !imm && (I & 0x10);
  constexpr u32 type = (I >> 5) & 3;
  constexpr bool test = opcode >= 8 && opcode <= 11;
  constexpr bool logical = opcode <= 1 || opcode == 8 || opcode == 9 || opcode >= 12;
  constexpr bool pc_free = V & rd_not_pc;
  // A flag-setting TST/TEQ/CMP/CMN with Rd = r15 in a mode with an SPSR copies the SPSR into cpsr
  // (the ARM7TDMI's "P" form) instead of setting the flags, as the hardware does and the
  // hardware-checked arm.gba (test 234) expects; in User and System mode the flags are set as usual.
  Cpu& c = m.cpu;
  if constexpr (test && !s) {
    // TST/TEQ/CMP/CMN without S write nothing (the encodings that mean MRS/MSR were taken earlier).
    if constexpr (reg_shift) c.step_cycles += 1;
    (void)o;
  } else {
    const u32 cin = carry_flag(c);
    u32 op2;
    u32 sc = cin;
    if constexpr (imm) {
      op2 = o.imm;
      if (o.imm_carry) sc = op2 >> 31;
    } else if constexpr (reg_shift) {
      // With the shift amount in a register the PC reads one word further on.
      const u32 rm = o.rm;
      const u32 v = c.r[rm] + (rm == 15 ? 4 : 0);
      op2 = shift_reg<type>(v, c.r[o.rs] & 0xFF, cin, sc);
      c.step_cycles += 1;
    } else if constexpr (V & unshifted) {
      op2 = c.r[o.rm];
    } else {
      op2 = shift_imm<type>(c.r[o.rm], o.shift, cin, sc);
    }
    const u32 rn_index = o.rn;
    u32 rn = c.r[rn_index];
    if constexpr (reg_shift) rn += rn_index == 15 ? 4 : 0;
    const u32 rd = o.rd;
    if constexpr (logical) {
      u32 res;
      if constexpr (opcode == 0 || opcode == 8) res = rn & op2;
      else if constexpr (opcode == 1 || opcode == 9) res = rn ^ op2;
      else if constexpr (opcode == 12) res = rn | op2;
      else if constexpr (opcode == 13) res = op2;
      else if constexpr (opcode == 14) res = rn & ~op2;
      else res = ~op2;
      if constexpr (test) {
        if (!pc_free && rd == 15 && bank_of(c.cpsr) != 0) [[unlikely]] {
          restore_cpsr(m);
          return;
        }
        set_nzc(c, res, sc);
        return;
      }
      if (!pc_free && rd == 15) [[unlikely]] {
        if constexpr (s) {
          restore_cpsr(m);
          branch(m, res);
        } else {
          arm_branch_to(m, res);
        }
        return;
      }
      c.r[rd] = res;
      if constexpr (s) set_nzc(c, res, sc);
    } else {
      AddResult r;
      if constexpr (opcode == 2 || opcode == 10) r = add_with_carry(rn, ~op2, 1);
      else if constexpr (opcode == 3) r = add_with_carry(op2, ~rn, 1);
      else if constexpr (opcode == 4 || opcode == 11) r = add_with_carry(rn, op2, 0);
      else if constexpr (opcode == 5) r = add_with_carry(rn, op2, cin);
      else if constexpr (opcode == 6) r = add_with_carry(rn, ~op2, cin);
      else r = add_with_carry(op2, ~rn, cin);
      if constexpr (test) {
        if (!pc_free && rd == 15 && bank_of(c.cpsr) != 0) [[unlikely]] {
          restore_cpsr(m);
          return;
        }
        set_nzcv(c, r);
        return;
      }
      if (!pc_free && rd == 15) [[unlikely]] {
        if constexpr (s) {
          restore_cpsr(m);
          branch(m, r.value);
        } else {
          arm_branch_to(m, r.value);
        }
        return;
      }
      c.r[rd] = r.value;
      if constexpr (s) set_nzcv(c, r);
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Rows 1, 4-9: BX, multiplies, swap, halfword transfers, PSR transfers

void arm_bx(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  const u32 target = c.r[o.rm];
  c.cpsr = (c.cpsr & ~flag_t) | ((target & 1) ? flag_t : 0);
  branch(m, target);
}

template <u32 K>
void arm_multiply(Machine& m, const RunOp& o) {
  constexpr u32 I = key_bits(K);
  constexpr bool accumulate = (I >> 21) & 1;
  constexpr bool s = (I >> 20) & 1;
  Cpu& c = m.cpu;
  u32 res = c.r[o.rm] * c.r[o.rs];
  if constexpr (accumulate) res += c.r[o.rd];
  c.r[o.rn] = res;
  if constexpr (s) set_nz(c, res);
  c.step_cycles += 2;
}

template <u32 K>
void arm_multiply_long(Machine& m, const RunOp& o) {
  constexpr u32 I = key_bits(K);
  constexpr bool is_signed = (I >> 22) & 1;
  constexpr bool accumulate = (I >> 21) & 1;
  constexpr bool s = (I >> 20) & 1;
  Cpu& c = m.cpu;
  const u32 rm = c.r[o.rm];
  const u32 rs = c.r[o.rs];
  const u32 lo = o.rd;
  const u32 hi = o.rn;
  u64 res;
  if constexpr (is_signed)
    res = static_cast<u64>(static_cast<s64>(static_cast<s32>(rm)) * static_cast<s64>(static_cast<s32>(rs)));
  else res = static_cast<u64>(rm) * rs;
  if constexpr (accumulate) res += (static_cast<u64>(c.r[hi]) << 32) | c.r[lo];
  c.r[lo] = static_cast<u32>(res);
  c.r[hi] = static_cast<u32>(res >> 32);
  if constexpr (s) {
    c.flags.n = static_cast<u32>(res >> 32);
    c.flags.z = res != 0;
  }
  c.step_cycles += 3;
}

template <u32 K>
void arm_swap(Machine& m, const RunOp& o) {
  constexpr bool byte = (key_bits(K) >> 22) & 1;
  Cpu& c = m.cpu;
  const u32 value = c.r[o.rm];
  const u32 addr = c.r[o.rn];
  const u32 rd = o.rd;
  if constexpr (byte) {
    const u32 old = bus_read8(m, addr);
    bus_write8(m, addr, value);
    c.r[rd] = old;
  } else {
    const u32 old = bus_read32(m, addr);
    bus_write32(m, addr, value);
    c.r[rd] = rotate_misaligned_word(old, addr);
  }
  c.step_cycles += 2;
}

template <u32 K>
void arm_halfword_transfer(Machine& m, const RunOp& o) {
  constexpr u32 I = key_bits(K);
  constexpr bool pre = (I >> 24) & 1;
  constexpr bool up = (I >> 23) & 1;
  constexpr bool imm_offset = (I >> 22) & 1;
  constexpr bool writeback = !pre || ((I >> 21) & 1);
  constexpr bool load = (I >> 20) & 1;
  constexpr u32 sh = (I >> 5) & 3;  // 1 H, 2 SB, 3 SH
  Cpu& c = m.cpu;
  const u32 offset = imm_offset ? o.imm : c.r[o.rm];
  const u32 rn = o.rn;
  const u32 rd = o.rd;
  const u32 base = c.r[rn];
  const u32 new_base = up ? base + offset : base - offset;
  const u32 addr = pre ? new_base : base;
  if constexpr (load) {
    u32 v;
    if constexpr (sh == 1) {
      v = bus_read16(m, addr);
      if (addr & 1) v = ror32(v, 8);
    } else if constexpr (sh == 2) {
      v = static_cast<u32>(static_cast<s32>(static_cast<s8>(bus_read8(m, addr))));
    } else {
      // A signed halfword at an odd address is read as a signed byte.
      if (addr & 1) v = static_cast<u32>(static_cast<s32>(static_cast<s8>(bus_read8(m, addr))));
      else v = static_cast<u32>(static_cast<s32>(static_cast<s16>(bus_read16(m, addr))));
    }
    c.step_cycles += 1;
    if constexpr (writeback) c.r[rn] = new_base;
    if (rd == 15) [[unlikely]]
      arm_branch_to(m, v);
    else c.r[rd] = v;
  } else {
    // Stores of the signed types transfer nothing; only the write-back remains.
    if constexpr (sh == 1) bus_write16(m, addr, c.r[rd] + (rd == 15 ? 4 : 0));
    if constexpr (writeback) c.r[rn] = new_base;
  }
}

template <u32 K>
void arm_mrs(Machine& m, const RunOp& o) {
  constexpr bool spsr = (key_bits(K) >> 22) & 1;
  flags_to_cpsr(m.cpu);  // read_spsr returns cpsr in the modes without an SPSR
  m.cpu.r[o.rd] = spsr ? read_spsr(m) : m.cpu.cpsr;
}

template <u32 K>
void arm_msr(Machine& m, const RunOp& o) {
  constexpr u32 I = key_bits(K);
  constexpr bool imm = (I >> 25) & 1;
  constexpr bool spsr = (I >> 22) & 1;
  Cpu& c = m.cpu;
  const u32 op = o.op;
  const u32 value = imm ? o.imm : c.r[o.rm];
  u32 mask = 0;
  if (op & (1u << 16)) mask |= 0x000000FF;
  if (op & (1u << 17)) mask |= 0x0000FF00;
  if (op & (1u << 18)) mask |= 0x00FF0000;
  if (op & (1u << 19)) mask |= 0xFF000000;
  if constexpr (spsr) {
    write_spsr(m, (value & mask) | (read_spsr(m) & ~mask));
  } else {
    if ((c.cpsr & 31) == mode_user) mask &= 0xFF000000;
    mask &= ~flag_t;
    if (mask & flag_i) end_batch(m);
    flags_to_cpsr(c);
    const u32 next = (c.cpsr & ~mask) | (value & mask);
    switch_mode(m, next & 31);
    c.cpsr = next;
    flags_from_cpsr(c);
  }
}

// ---------------------------------------------------------------------------------------------------
// Row 11: LDR, STR, LDRB, STRB

// Over a bus (LoadBus in the handler, DirectBus in a run's step): a load changes nothing before its
// read and a store nothing before its write, so where the bus missed the instruction may start over
// on another.
template <u32 K, u32 V>
struct SingleTransfer {
  template <class Bus>
  QM_INLINE static void run(Machine& m, const RunOp& o, Bus& bus) {
    constexpr u32 I = key_bits(K);
    constexpr bool reg_offset = (I >> 25) & 1;
    constexpr bool pre = (I >> 24) & 1;
    constexpr bool up = (I >> 23) & 1;
    constexpr bool byte = (I >> 22) & 1;
    constexpr bool writeback = !pre || ((I >> 21) & 1);
    constexpr bool load = (I >> 20) & 1;
    constexpr u32 type = (I >> 5) & 3;
    constexpr bool pc_free = V & rd_not_pc;
    Cpu& c = m.cpu;
    u32 offset;
    if constexpr (reg_offset && (V & unshifted)) {
      offset = c.r[o.rm];
    } else if constexpr (reg_offset) {
      u32 unused;
      offset = shift_imm<type>(c.r[o.rm], o.shift, carry_flag(c), unused);
    } else {
      offset = o.imm;
    }
    const u32 rn = o.rn;
    const u32 rd = o.rd;
    const u32 base = c.r[rn];
    const u32 new_base = up ? base + offset : base - offset;
    const u32 addr = pre ? new_base : base;
    if constexpr (load) {
      const u32 v = byte ? bus.read8(addr) : rotate_misaligned_word(bus.read32(addr), addr);
      if (bus.missed) [[unlikely]]
        return;
      bus.idle(1);
      // Write-back first, so a load into the base register keeps the loaded value.
      if constexpr (writeback) c.r[rn] = new_base;
      if (!pc_free && rd == 15) [[unlikely]]
        arm_branch_to(m, v);
      else c.r[rd] = v;
    } else {
      const u32 v = c.r[rd] + (!pc_free && rd == 15 ? 4 : 0);
      if constexpr (byte) bus.write8(addr, v);
      else bus.write32(addr, v);
      if (bus.missed) [[unlikely]]
        return;
      if constexpr (writeback) c.r[rn] = new_base;
    }
  }
};

template <u32 K, u32 V, bool full = false>
void arm_single_transfer(Machine& m, const RunOp& o) {
  LoadBus<full> bus{m};
  SingleTransfer<K, V>::run(m, o, bus);
  if constexpr (!full) {
    if (bus.missed) [[unlikely]]
      return on_full_path<&arm_single_transfer<K, V, true>>(m, o);
  }
}

// ---------------------------------------------------------------------------------------------------
// Row 12: LDM, STM

// The User-bank view of register i for LDM/STM with the S bit.
QM_INLINE u32& user_register(Cpu& c, u32 i) {
  const u32 mode = c.cpsr & 31;
  if (i >= 8 && i <= 12 && mode == mode_fiq) return c.usr_r8_12[i - 8];
  if (i == 13 && mode_bank[mode] != 0) return c.bank_sp[0];
  if (i == 14 && mode_bank[mode] != 0) return c.bank_lr[0];
  return c.r[i];
}

template <u32 K>
void arm_block_transfer(Machine& m, const RunOp& o) {
  constexpr u32 I = key_bits(K);
  constexpr bool pre = (I >> 24) & 1;
  constexpr bool up = (I >> 23) & 1;
  constexpr bool s_bit = (I >> 22) & 1;
  constexpr bool writeback = (I >> 21) & 1;
  constexpr bool load = (I >> 20) & 1;
  Cpu& c = m.cpu;
  const u32 rn = o.rn;
  u32 list = o.imm;
  u32 n;
  u32 bytes;
  if (list == 0) {
    // An empty list transfers r15 alone but moves the base as if all sixteen registers were listed.
    list = 0x8000;
    n = 1;
    bytes = 64;
  } else {
    n = registers_in(list);
    bytes = 4 * n;
  }
  const u32 base = c.r[rn];
  u32 addr;
  u32 new_base;
  if constexpr (up) {
    addr = pre ? base + 4 : base;
    new_base = base + bytes;
  } else {
    addr = pre ? base - bytes : base - bytes + 4;
    new_base = base - bytes;
  }
  c.step_cycles += n;
  if constexpr (load) {
    const bool user_bank = s_bit && !(list & 0x8000);
    if constexpr (writeback) c.r[rn] = new_base;
    while (list) {
      const u32 i = static_cast<u32>(std::countr_zero(list));
      list &= list - 1;
      const u32 v = bus_read32(m, addr);
      addr += 4;
      if (i == 15) {
        if constexpr (s_bit) {
          restore_cpsr(m);
          branch(m, v);
        } else {
          arm_branch_to(m, v);
        }
      } else if (s_bit && user_bank) {
        user_register(c, i) = v;
      } else {
        c.r[i] = v;
      }
    }
  } else {
    const u32 lowest = static_cast<u32>(std::countr_zero(list));
    while (list) {
      const u32 i = static_cast<u32>(std::countr_zero(list));
      list &= list - 1;
      u32 v;
      if (i == 15) v = c.r[15] + 4;
      else if constexpr (s_bit) v = user_register(c, i);
      else v = c.r[i];
      // The base's own slot holds the old base only when it is the first register stored.
      if (writeback && i == rn && i != lowest) v = new_base;
      bus_write32(m, addr, v);
      addr += 4;
    }
    if constexpr (writeback) c.r[rn] = new_base;
  }
}

// ---------------------------------------------------------------------------------------------------
// Rows 2, 3

template <bool link>
void arm_branch(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  if constexpr (link) c.r[14] = c.exec_pc + 4;
  arm_branch_to(m, c.exec_pc + o.imm);
}

void arm_swi(Machine& m, const RunOp& o) { software_interrupt(m, o.imm); }

void arm_ignored(Machine&, const RunOp&) {}

// ---------------------------------------------------------------------------------------------------
// Decoding: bits 26-27 = 00

template <u32 K, u32 V>
void arm_space00(Machine& m, const RunOp& o) {
  constexpr u32 I = key_bits(K);
  constexpr bool bx_key = (I & 0x0FF000F0) == 0x01200010;
  constexpr bool mul = (I & 0x0FC000F0) == 0x00000090;
  constexpr bool mull = (I & 0x0F8000F0) == 0x00800090;
  constexpr bool swp_key = (I & 0x0FB000F0) == 0x01000090;
  constexpr bool half = (I & 0x0E000090) == 0x00000090 && (I & 0x60) != 0;
  constexpr bool mrs_key = (I & 0x0FB000F0) == 0x01000000;
  constexpr bool msr_key = (I & 0x0DB00000) == 0x01200000;
  if constexpr (bx_key) {
    if ((o.op & 0x0FFFFFF0) == 0x012FFF10) {
      arm_bx(m, o);
      return;
    }
  }
  if constexpr (mul) {
    arm_multiply<K>(m, o);
  } else if constexpr (mull) {
    arm_multiply_long<K>(m, o);
  } else {
    if constexpr (swp_key) {
      if ((o.op & 0xF00) == 0) {
        arm_swap<K>(m, o);
        return;
      }
    }
    if constexpr (half) {
      arm_halfword_transfer<K>(m, o);
    } else {
      if constexpr (mrs_key) {
        if ((o.op & 0x000F0FFF) == 0x000F0000) {
          arm_mrs<K>(m, o);
          return;
        }
      }
      if constexpr (msr_key) {
        if ((o.op & 0xF000) == 0xF000) {
          arm_msr<K>(m, o);
          return;
        }
      }
      arm_data_processing<K, V>(m, o);
    }
  }
}

template <u32 K, u32 V>
void arm_exec(Machine& m, const RunOp& o) {
  constexpr u32 I = key_bits(K);
  constexpr u32 group = (I >> 25) & 7;
  if constexpr (group == 5) arm_branch<((I >> 24) & 1) != 0>(m, o);
  else if constexpr (((I >> 24) & 15) == 15) arm_swi(m, o);
  else if constexpr (group == 4) arm_block_transfer<K>(m, o);
  else if constexpr (group == 2 || group == 3) arm_single_transfer<K, V>(m, o);
  else if constexpr (group <= 1) arm_space00<K, V>(m, o);
  else arm_ignored(m, o);  // coprocessor space
}

// Folds table keys whose handlers behave identically, so each distinct handler is compiled once.
constexpr u32 canonical_key(u32 k) {
  const u32 I = key_bits(k);
  const u32 group = (I >> 25) & 7;
  switch (group) {
    case 5: return k & 0xF10;                               // B/BL: only the link bit
    case 6: return 0xC00;                                   // coprocessor: ignored
    case 7: return ((I >> 24) & 15) == 15 ? 0xF00 : 0xC00;  // SWI or ignored
    case 4: return k & 0xFF0;                               // LDM/STM
    case 2: return k & 0xFF0;                               // LDR/STR, immediate offset
    case 3: return (k & 1) ? 0xC00 : (k & 0xFF6);           // register offset (bit 4 set: undefined)
    case 1: return k & 0xFF0;                               // immediate data processing and MSR
    default: return (k & 1) ? k : (k & ~8u);                // bit 7 belongs to an immediate shift amount
  }
}

// Keeps the variant bits only where a handler uses them.
constexpr u32 canonical_variant(u32 k, u32 v) {
  const u32 group = (key_bits(k) >> 25) & 7;
  const bool unshifted_form = (k & 0xF) == 0;  // an immediate shift, LSL, amount's low bit 0
  switch (group) {
    case 0:
      if ((k & 9) == 9) return 0;       // multiplies, swaps, halfword transfers
      if (k & 1) return v & rd_not_pc;  // register-specified shift
      return unshifted_form ? v : (v & rd_not_pc);
    case 1:
    case 2: return v & rd_not_pc;
    case 3:
      if (k & 1) return 0;  // undefined
      return unshifted_form ? v : (v & rd_not_pc);
    default: return 0;
  }
}

template <std::size_t... Is>
constexpr std::array<ArmHandler, arm_table_size> make_arm_table(std::index_sequence<Is...>) {
  return {{&arm_exec<canonical_key(static_cast<u32>(Is) & 0xFFF),
                     canonical_variant(static_cast<u32>(Is) & 0xFFF, static_cast<u32>(Is) >> 12)>...}};
}

}  // namespace

constinit const std::array<ArmHandler, arm_table_size> arm_handlers =
    make_arm_table(std::make_index_sequence<arm_table_size>{});

namespace {

// r15 (the instruction's address + 8) is set only for the instructions that can read it: their
// handler is this one, which sets it and runs their own. Every other instruction saves the store.
void arm_with_pc(Machine& m, const RunOp& o) {
  m.cpu.r[15] = m.cpu.exec_pc + 8;
  arm_handlers[o.key](m, o);
}

// An instruction with a condition other than "always" tests it, then runs its own handler.
template <u32 cond, bool reads_pc>
void arm_if(Machine& m, const RunOp& o) {
  if (!condition_passed(cond, m.cpu)) return;
  if constexpr (reads_pc) m.cpu.r[15] = m.cpu.exec_pc + 8;
  arm_handlers[o.key](m, o);
}

// Conditional branches, the most frequent conditional instructions, test without the second call.
template <u32 cond, bool link>
void arm_branch_if(Machine& m, const RunOp& o) {
  if (condition_passed(cond, m.cpu)) arm_branch<link>(m, o);
}

// Condition 0xF never executes.
void arm_never(Machine&, const RunOp&) {}

template <bool reads_pc, std::size_t... Is>
constexpr std::array<ArmHandler, 14> make_condition_table(std::index_sequence<Is...>) {
  return {{&arm_if<static_cast<u32>(Is), reads_pc>...}};
}
template <bool link, std::size_t... Is>
constexpr std::array<ArmHandler, 14> make_branch_table(std::index_sequence<Is...>) {
  return {{&arm_branch_if<static_cast<u32>(Is), link>...}};
}

constexpr std::array<ArmHandler, 14> arm_conditions[2] = {
    make_condition_table<false>(std::make_index_sequence<14>{}),
    make_condition_table<true>(std::make_index_sequence<14>{}),
};

// Whether an instruction can read r15: as an operand, a base, or the value a store writes.
// Writing it (a load or an ALU result into pc) is no read. A few rare encodings answer yes without
// need (MRS, halfword loads into pc), which costs them only the store.
bool arm_reads_pc(u32 op) {
  const bool rn = ((op >> 16) & 15) == 15;
  const bool rd = ((op >> 12) & 15) == 15;
  const bool rs = ((op >> 8) & 15) == 15;
  const bool rm = (op & 15) == 15;
  const bool load = (op >> 20) & 1;
  switch ((op >> 25) & 7) {
    case 0:
      if ((op & 0x0FFFFFF0) == 0x012FFF10) return rm;                       // BX
      if ((op & 0x90) == 0x90) return rn || rd || rs || rm;                 // multiplies, swaps, halfword transfers
      return rn || rm || ((op & 0x10) && rs);                               // data processing, MRS, MSR
    case 1: return rn;                                                      // data processing and MSR immediates
    case 2: return rn || (!load && rd);                                     // LDR/STR, immediate offset
    case 3: return rn || rm || (!load && rd);                               // LDR/STR, register offset
    case 4: return rn || (!load && ((op & 0x8000) || (op & 0xFFFF) == 0));  // STM of r15 (an empty list too)
    default: return false;  // branches count from exec_pc; SWI and coprocessor instructions read none
  }
}
constexpr std::array<ArmHandler, 14> arm_branches_if[2] = {
    make_branch_table<false>(std::make_index_sequence<14>{}),
    make_branch_table<true>(std::make_index_sequence<14>{}),
};

// ---------------------------------------------------------------------------------------------------
// Steps of a decoded run (run_step.h)

// Data processing into a register other than pc, with the shift amount in the instruction: it
// changes r0-r14 and the flags only, at the cost of its fetch.
constexpr bool arm_quiet_key(u32 k, u32 v) {
  const u32 I = key_bits(k);
  const u32 group = (I >> 25) & 7;
  const u32 opcode = (I >> 21) & 15;
  const bool test = opcode >= 8 && opcode <= 11;
  if (!(v & rd_not_pc) || group > 1 || (test && !((I >> 20) & 1))) return false;  // pc, MRS, MSR
  return group == 1 || !(k & 1);  // bit 4: shifts by a register, multiplies, swaps, halfwords, BX
}

// LDR, STR, LDRB, STRB of a register other than pc.
constexpr bool arm_memory_key(u32 k, u32 v) {
  const u32 group = (key_bits(k) >> 25) & 7;
  return (v & rd_not_pc) && (group == 2 || (group == 3 && !(k & 1)));
}

// Any instruction: its condition first (one that fails costs the fetch alone, and nothing watches
// it), then its handler.
template <u32 cond, bool reads_pc>
QM_STEP u32 arm_step(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 fetch) {
  if constexpr (cond != 0xE) {
    if (!condition_passed(cond, m.cpu)) return step_on_quietly<4>(m, e, pc, cycles, fetch, fetch);
  }
  prepare_watched(m, e, pc, cycles, fetch);
  if constexpr (reads_pc) m.cpu.r[15] = pc + 8;
  arm_handlers[e->key](m, *e);
  return step_on_watched<4>(m, e, pc, fetch);
}

template <u32 cond, bool link>
QM_STEP u32 arm_branch_step(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 fetch) {
  if constexpr (cond != 0xE) {
    if (!condition_passed(cond, m.cpu)) return step_on_quietly<4>(m, e, pc, cycles, fetch, fetch);
  }
  if constexpr (link) m.cpu.r[14] = pc + 4;
  const u32 target = pc + e->imm;
  const u32 region = region_of(target);
  return step_on_branching<4>(m, e, pc, cycles, fetch, target & ~3u, m.wait_n[region] + m.wait_s[region]);
}

// The steps of quiet and memory instructions with the condition "always", by key (bits 0-10) and
// variant (bits 11-12); null for the others.
inline constexpr u32 arm_fast_keys = 0x800;

template <u32 index, bool reads_pc>
constexpr RunStep arm_fast_step() {
  constexpr u32 k = index & (arm_fast_keys - 1);
  constexpr u32 v = index / arm_fast_keys;
  constexpr u32 ck = canonical_key(k);
  constexpr u32 cv = canonical_variant(k, v);
  constexpr u32 pc_ahead = reads_pc ? 8 : 0;
  if constexpr (arm_quiet_key(k, v)) {
    return &run_step<4, true, &arm_exec<ck, cv>, pc_ahead>;
  } else if constexpr (arm_memory_key(k, v)) {
    return &run_step_memory<4, SingleTransfer<ck, cv>, pc_ahead, &arm_step<0xE, reads_pc>>;
  } else {
    return nullptr;
  }
}

template <bool reads_pc, std::size_t... Is>
constexpr std::array<RunStep, 4 * arm_fast_keys> make_fast_steps(std::index_sequence<Is...>) {
  return {{arm_fast_step<static_cast<u32>(Is), reads_pc>()...}};
}
template <bool reads_pc, std::size_t... Is>
constexpr std::array<RunStep, 16> make_call_steps(std::index_sequence<Is...>) {
  return {{&arm_step<static_cast<u32>(Is), reads_pc>...}};
}
template <bool link, std::size_t... Is>
constexpr std::array<RunStep, 16> make_branch_steps(std::index_sequence<Is...>) {
  return {{&arm_branch_step<static_cast<u32>(Is), link>...}};
}

constinit const std::array<RunStep, 4 * arm_fast_keys> arm_fast_steps[2] = {
    make_fast_steps<false>(std::make_index_sequence<4 * arm_fast_keys>{}),
    make_fast_steps<true>(std::make_index_sequence<4 * arm_fast_keys>{}),
};
constexpr std::array<RunStep, 16> arm_call_steps[2] = {
    make_call_steps<false>(std::make_index_sequence<16>{}),
    make_call_steps<true>(std::make_index_sequence<16>{}),
};
constexpr std::array<RunStep, 16> arm_branch_steps[2] = {
    make_branch_steps<false>(std::make_index_sequence<16>{}),
    make_branch_steps<true>(std::make_index_sequence<16>{}),
};

}  // namespace

bool arm_is_quiet(u32 op) {
  const u32 key = decode_arm(op).key;
  const u32 k = key & 0xFFF;
  return (op >> 28) == 0xE && !arm_reads_pc(op) && k < arm_fast_keys && arm_quiet_key(k, key >> 12);
}

RunStep arm_step_for(const RunOp& o) {
  const u32 op = o.op;
  const u32 cond = op >> 28;
  if (((op >> 25) & 7) == 5) return arm_branch_steps[(op >> 24) & 1][cond];
  const bool reads_pc = arm_reads_pc(op);
  const u32 k = o.key & 0xFFF;
  if (cond == 0xE && k < arm_fast_keys) {
    if (RunStep s = arm_fast_steps[reads_pc][(o.key >> 12) * arm_fast_keys + k]) return s;
  }
  return arm_call_steps[reads_pc][cond];
}

RunOp decode_arm(u32 op) {
  RunOp o{};
  o.op = op;
  o.rd = static_cast<u8>((op >> 12) & 15);
  o.rs = static_cast<u8>((op >> 8) & 15);
  o.rn = static_cast<u8>((op >> 16) & 15);
  o.rm = static_cast<u8>(op & 15);
  o.shift = static_cast<u8>((op >> 7) & 31);
  u32 variant = 0;
  if (((op >> 12) & 15) != 15) variant |= rd_not_pc;
  if ((op & 0xFF0) == 0) variant |= unshifted;
  o.key = static_cast<u16>(variant << 12 | arm_key(op));
  switch ((op >> 25) & 7) {
    case 0: o.imm = ((op >> 4) & 0xF0) | (op & 0xF); break;  // halfword transfers' immediate offset
    case 1: {                                                // data processing and MSR immediates
      const u32 rot = (op >> 7) & 0x1E;
      o.imm = ror32(op & 0xFF, rot);
      o.imm_carry = rot != 0;
      break;
    }
    case 2: o.imm = op & 0xFFF; break;                                            // LDR/STR immediate offset
    case 4: o.imm = op & 0xFFFF; break;                                           // LDM/STM register list
    case 5: o.imm = static_cast<u32>(static_cast<s32>(op << 8) >> 6) + 8; break;  // B/BL: from exec_pc
    case 7: o.imm = (op >> 16) & 0xFF; break;                                     // SWI: the BIOS call's number
    default: break;
  }
  // The condition is tested, and r15 set, by the handler, and only where needed.
  const u32 cond = op >> 28;
  const bool reads_pc = arm_reads_pc(op);
  if (cond == 0xF) o.handler.arm = &arm_never;
  else if (((op >> 25) & 7) == 5 && cond != 0xE) o.handler.arm = arm_branches_if[(op >> 24) & 1][cond];
  else if (cond != 0xE) o.handler.arm = arm_conditions[reads_pc][cond];
  else if (reads_pc) o.handler.arm = &arm_with_pc;
  else o.handler.arm = arm_handlers[o.key];
  return o;
}

}  // namespace quillmere::detail
