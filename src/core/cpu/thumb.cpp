// The Thumb-state decoder. A 1024-entry table on opcode bits 6-15 selects a handler
// specialised at compile time for the format and its operation bits.
#include <bit>
#include <utility>

#include "core/cpu/cpu_internal.h"
#include "core/cpu/run_step.h"

namespace quillmere::detail {

namespace {

QM_INLINE u32 sign_extend(u32 v, u32 bits) {
  const u32 shift = 32 - bits;
  return static_cast<u32>(static_cast<s32>(v << shift) >> shift);
}

// 000, op 0-2: LSL, LSR, ASR Rd, Rs, #imm5
template <u32 type>
void thumb_shift_imm(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  u32 carry;
  const u32 res = shift_imm<type>(c.r[o.rs], o.imm, carry_flag(c), carry);
  c.r[o.rd] = res;
  set_nzc(c, res, carry);
}

// 000, op 3: ADD, SUB Rd, Rs, Rn or #imm3
template <bool immediate, bool subtract>
void thumb_add_sub(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  const u32 a = c.r[o.rs];
  const u32 b = immediate ? o.rn : c.r[o.rn];
  const AddResult r = subtract ? add_with_carry(a, ~b, 1) : add_with_carry(a, b, 0);
  c.r[o.rd] = r.value;
  set_nzcv(c, r);
}

// 001: MOV, CMP, ADD, SUB Rd, #imm8
template <u32 kind>
void thumb_imm8(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  const u32 rd = o.rd;
  const u32 imm = o.imm;
  if constexpr (kind == 0) {
    c.r[rd] = imm;
    set_nz(c, imm);  // N clear: the immediate has 8 bits
  } else if constexpr (kind == 1) {
    set_nzcv(c, add_with_carry(c.r[rd], ~imm, 1));
  } else if constexpr (kind == 2) {
    const AddResult r = add_with_carry(c.r[rd], imm, 0);
    c.r[rd] = r.value;
    set_nzcv(c, r);
  } else {
    const AddResult r = add_with_carry(c.r[rd], ~imm, 1);
    c.r[rd] = r.value;
    set_nzcv(c, r);
  }
}

// 010000: the sixteen ALU operations
template <u32 alu>
void thumb_alu(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  const u32 rd = o.rd;
  const u32 a = c.r[rd];
  const u32 b = c.r[o.rs];
  if constexpr (alu == 0 || alu == 1 || alu == 8 || alu == 12 || alu == 14 || alu == 15) {
    u32 res;
    if constexpr (alu == 0 || alu == 8) res = a & b;
    else if constexpr (alu == 1) res = a ^ b;
    else if constexpr (alu == 12) res = a | b;
    else if constexpr (alu == 14) res = a & ~b;
    else res = ~b;
    if constexpr (alu != 8) c.r[rd] = res;
    set_nz(c, res);
  } else if constexpr (alu == 2 || alu == 3 || alu == 4 || alu == 7) {
    constexpr u32 type = alu == 2 ? 0 : alu == 3 ? 1 : alu == 4 ? 2 : 3;
    u32 carry;
    const u32 res = shift_reg<type>(a, b & 0xFF, carry_flag(c), carry);
    c.r[rd] = res;
    set_nzc(c, res, carry);
    c.step_cycles += 1;
  } else if constexpr (alu == 13) {
    const u32 res = a * b;
    c.r[rd] = res;
    set_nz(c, res);
    c.step_cycles += 2;
  } else {
    AddResult r;
    if constexpr (alu == 5) r = add_with_carry(a, b, carry_flag(c));
    else if constexpr (alu == 6) r = add_with_carry(a, ~b, carry_flag(c));
    else if constexpr (alu == 9) r = add_with_carry(0, ~b, 1);
    else if constexpr (alu == 10) r = add_with_carry(a, ~b, 1);
    else r = add_with_carry(a, b, 0);
    if constexpr (alu != 10 && alu != 11) c.r[rd] = r.value;
    set_nzcv(c, r);
  }
}

// 010001: ADD, CMP, MOV with high registers, BX
template <u32 kind>
void thumb_high_register(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  const u32 rd = o.rd;
  const u32 value = c.r[o.rs];
  if constexpr (kind == 0 || kind == 2) {
    const u32 res = kind == 0 ? c.r[rd] + value : value;
    if (rd == 15) thumb_branch_to(m, res);
    else c.r[rd] = res;
  } else if constexpr (kind == 1) {
    set_nzcv(c, add_with_carry(c.r[rd], ~value, 1));
  } else {
    if (!(value & 1)) c.cpsr &= ~flag_t;
    branch(m, value);
  }
}

// The single loads and stores, each over a bus (LoadBus in a handler, DirectBus in a run's step).
// A load changes nothing before its read, and a store nothing before its write, so an instruction
// whose bus missed may start over on another.

// 01001: LDR Rd, [PC, #imm8 x 4]
struct LoadPcRelative {
  template <class Bus>
  QM_INLINE static void run(Machine& m, const RunOp& o, Bus& bus) {
    Cpu& c = m.cpu;
    const u32 v = bus.read32((c.r[15] & ~3u) + o.imm * 4);
    if (bus.missed) [[unlikely]]
      return;
    c.r[o.rd] = v;
    bus.idle(1);
  }
};

// 0101: loads and stores with a register offset; code = bits 9-11
template <u32 code>
struct RegisterOffset {
  template <class Bus>
  QM_INLINE static void run(Machine& m, const RunOp& o, Bus& bus) {
    Cpu& c = m.cpu;
    const u32 rd = o.rd;
    const u32 addr = c.r[o.rs] + c.r[o.rn];
    if constexpr (code == 0) {
      bus.write32(addr, c.r[rd]);
    } else if constexpr (code == 1) {
      bus.write16(addr, c.r[rd]);
    } else if constexpr (code == 2) {
      bus.write8(addr, c.r[rd]);
    } else {
      u32 v;
      if constexpr (code == 3) {
        v = sign_extend(bus.read8(addr), 8);
      } else if constexpr (code == 4) {
        v = rotate_misaligned_word(bus.read32(addr), addr);
      } else if constexpr (code == 5) {
        v = bus.read16(addr);
        if (addr & 1) v = ror32(v, 8);
      } else if constexpr (code == 6) {
        v = bus.read8(addr);
      } else {
        v = (addr & 1) ? sign_extend(bus.read8(addr), 8) : sign_extend(bus.read16(addr), 16);
      }
      if (bus.missed) [[unlikely]]
        return;
      c.r[rd] = v;
      bus.idle(1);
    }
  }
};

// 011: STR, LDR, STRB, LDRB Rd, [Rb, #imm5]
template <bool byte, bool load>
struct ImmediateOffset {
  template <class Bus>
  QM_INLINE static void run(Machine& m, const RunOp& o, Bus& bus) {
    Cpu& c = m.cpu;
    const u32 imm = o.imm;
    const u32 addr = c.r[o.rs] + (byte ? imm : imm * 4);
    const u32 rd = o.rd;
    if constexpr (load) {
      const u32 v = byte ? bus.read8(addr) : rotate_misaligned_word(bus.read32(addr), addr);
      if (bus.missed) [[unlikely]]
        return;
      c.r[rd] = v;
      bus.idle(1);
    } else if constexpr (byte) {
      bus.write8(addr, c.r[rd]);
    } else {
      bus.write32(addr, c.r[rd]);
    }
  }
};

// 1000: STRH, LDRH Rd, [Rb, #imm5 x 2]
template <bool load>
struct HalfwordImmediate {
  template <class Bus>
  QM_INLINE static void run(Machine& m, const RunOp& o, Bus& bus) {
    Cpu& c = m.cpu;
    const u32 addr = c.r[o.rs] + o.imm * 2;
    const u32 rd = o.rd;
    if constexpr (load) {
      u32 v = bus.read16(addr);
      if (bus.missed) [[unlikely]]
        return;
      if (addr & 1) v = ror32(v, 8);
      c.r[rd] = v;
      bus.idle(1);
    } else {
      bus.write16(addr, c.r[rd]);
    }
  }
};

// 1001: STR, LDR Rd, [SP, #imm8 x 4]
template <bool load>
struct SpRelative {
  template <class Bus>
  QM_INLINE static void run(Machine& m, const RunOp& o, Bus& bus) {
    Cpu& c = m.cpu;
    const u32 addr = c.r[13] + o.imm * 4;
    const u32 rd = o.rd;
    if constexpr (load) {
      const u32 v = rotate_misaligned_word(bus.read32(addr), addr);
      if (bus.missed) [[unlikely]]
        return;
      c.r[rd] = v;
      bus.idle(1);
    } else {
      bus.write32(addr, c.r[rd]);
    }
  }
};

// The handler of a single load or store: the direct-access pages first, the full path where they miss.
template <class Format, bool full = false>
void thumb_memory(Machine& m, const RunOp& o) {
  LoadBus<full> bus{m};
  Format::run(m, o, bus);
  if constexpr (!full) {
    if (bus.missed) [[unlikely]]
      return on_full_path<&thumb_memory<Format, true>>(m, o);
  }
}

// 1010: ADD Rd, PC or SP, #imm8 x 4
template <bool sp>
void thumb_load_address(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  const u32 base = sp ? c.r[13] : (c.r[15] & ~3u);
  c.r[o.rd] = base + o.imm * 4;
}

// 1011 0000: ADD SP, #+-imm7 x 4
void thumb_adjust_sp(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  const u32 offset = (o.imm & 0x7F) * 4;
  c.r[13] = (o.imm & 0x80) ? c.r[13] - offset : c.r[13] + offset;
}

// 1011 x10x: PUSH, POP
template <bool pop, bool extra>
void thumb_push_pop(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  u32 list = o.imm;
  const u32 count = registers_in(list) + (extra ? 1 : 0);
  c.step_cycles += count;
  if constexpr (pop) {
    u32 addr = c.r[13];
    while (list) {
      const u32 i = static_cast<u32>(std::countr_zero(list));
      list &= list - 1;
      c.r[i] = bus_read32(m, addr);
      addr += 4;
    }
    if constexpr (extra) {
      const u32 pc = bus_read32(m, addr);
      c.r[13] = addr + 4;
      thumb_branch_to(m, pc);
    } else {
      c.r[13] = addr;
    }
  } else {
    u32 addr = c.r[13] - 4 * count;
    c.r[13] = addr;
    while (list) {
      const u32 i = static_cast<u32>(std::countr_zero(list));
      list &= list - 1;
      bus_write32(m, addr, c.r[i]);
      addr += 4;
    }
    if constexpr (extra) bus_write32(m, addr, c.r[14]);
  }
}

// 1100: STMIA, LDMIA Rb!, {list}
template <bool load>
void thumb_block_transfer(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  const u32 rb = o.rd;
  u32 list = o.imm;
  const u32 base = c.r[rb];
  if (list == 0) {
    // An empty list transfers r15 and moves the base by 0x40.
    c.step_cycles += 1;
    c.r[rb] = base + 0x40;
    if constexpr (load) thumb_branch_to(m, bus_read32(m, base));
    else bus_write32(m, base, c.r[15] + 2);
    return;
  }
  const u32 count = registers_in(list);
  const u32 final_addr = base + 4 * count;
  c.step_cycles += count;
  u32 addr = base;
  if constexpr (load) {
    const bool base_listed = (list >> rb) & 1;
    while (list) {
      const u32 i = static_cast<u32>(std::countr_zero(list));
      list &= list - 1;
      c.r[i] = bus_read32(m, addr);
      addr += 4;
    }
    if (!base_listed) c.r[rb] = final_addr;
  } else {
    const u32 lowest = static_cast<u32>(std::countr_zero(list));
    while (list) {
      const u32 i = static_cast<u32>(std::countr_zero(list));
      list &= list - 1;
      const u32 v = (i == rb && i != lowest) ? final_addr : c.r[i];
      bus_write32(m, addr, v);
      addr += 4;
    }
    c.r[rb] = final_addr;
  }
}

// 1101: B cond, SWI
template <u32 cond>
void thumb_conditional(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  if constexpr (cond == 15) {
    software_interrupt(m, o.imm);
  } else if constexpr (cond < 14) {
    if (condition_passed(cond, c)) thumb_branch_to(m, c.r[15] + sign_extend(o.imm, 8) * 2);
  }
}

// 11100: B
void thumb_branch(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  thumb_branch_to(m, c.r[15] + sign_extend(o.op & 0x7FF, 11) * 2);
}

// 11110: BL prefix; 11111: BL suffix
void thumb_bl_prefix(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  c.r[14] = c.r[15] + (sign_extend(o.op & 0x7FF, 11) << 12);
}

void thumb_bl_suffix(Machine& m, const RunOp& o) {
  Cpu& c = m.cpu;
  const u32 target = c.r[14] + (o.op & 0x7FF) * 2;
  c.r[14] = (c.exec_pc + 2) | 1;
  thumb_branch_to(m, target);
}

void thumb_ignored(Machine&, const RunOp&) {}

template <u32 K>
void thumb_exec(Machine& m, const RunOp& o) {
  constexpr u32 I = K << 6;
  constexpr u32 top3 = I >> 13;
  // r15 (the instruction's address + 4) is set here, for the formats that can read it: the
  // high-register operations, the PC-relative load and address, the block transfers (an empty list
  // stores r15) and the branches. Every other format names only r0-r7, SP or LR, so the step saves
  // the store.
  constexpr bool reads_pc = (top3 == 2 && ((I >> 10) == 0x11 || (I >> 11) == 0x09)) || top3 >= 5;
  if constexpr (reads_pc) m.cpu.r[15] = m.cpu.exec_pc + 4;
  if constexpr (top3 == 0) {
    constexpr u32 kind = (I >> 11) & 3;
    if constexpr (kind == 3) thumb_add_sub<((I >> 10) & 1) != 0, ((I >> 9) & 1) != 0>(m, o);
    else thumb_shift_imm<kind>(m, o);
  } else if constexpr (top3 == 1) {
    thumb_imm8<(I >> 11) & 3>(m, o);
  } else if constexpr (top3 == 2) {
    if constexpr ((I >> 10) == 0x10) thumb_alu<(I >> 6) & 15>(m, o);
    else if constexpr ((I >> 10) == 0x11) thumb_high_register<(I >> 8) & 3>(m, o);
    else if constexpr ((I >> 11) == 0x09) thumb_memory<LoadPcRelative>(m, o);
    else thumb_memory<RegisterOffset<(I >> 9) & 7>>(m, o);
  } else if constexpr (top3 == 3) {
    thumb_memory<ImmediateOffset<((I >> 12) & 1) != 0, ((I >> 11) & 1) != 0>>(m, o);
  } else if constexpr (top3 == 4) {
    if constexpr ((I >> 12) & 1) thumb_memory<SpRelative<((I >> 11) & 1) != 0>>(m, o);
    else thumb_memory<HalfwordImmediate<((I >> 11) & 1) != 0>>(m, o);
  } else if constexpr (top3 == 5) {
    if constexpr (!((I >> 12) & 1)) thumb_load_address<((I >> 11) & 1) != 0>(m, o);
    else if constexpr (((I >> 8) & 15) == 0) thumb_adjust_sp(m, o);
    else if constexpr (((I >> 9) & 3) == 2) thumb_push_pop<((I >> 11) & 1) != 0, ((I >> 8) & 1) != 0>(m, o);
    else thumb_ignored(m, o);
  } else if constexpr (top3 == 6) {
    if constexpr ((I >> 12) & 1) thumb_conditional<(I >> 8) & 15>(m, o);
    else thumb_block_transfer<((I >> 11) & 1) != 0>(m, o);
  } else {
    constexpr u32 kind = (I >> 11) & 3;
    if constexpr (kind == 0) thumb_branch(m, o);
    else if constexpr (kind == 1) thumb_ignored(m, o);  // BLX suffix: not ARMv4T
    else if constexpr (kind == 2) thumb_bl_prefix(m, o);
    else thumb_bl_suffix(m, o);
  }
}

// Keeps only the key bits a format decodes at compile time, so each distinct handler is compiled once.
constexpr u32 canonical_key(u32 k) {
  const u32 I = k << 6;
  switch (I >> 13) {
    case 0: return ((I >> 11) & 3) == 3 ? (k & 0x3F8) : (k & 0x3E0);
    case 1: return k & 0x3E0;
    case 2:
      if ((I >> 10) == 0x10) return k;
      if ((I >> 10) == 0x11) return k & 0x3FC;
      if ((I >> 11) == 0x09) return k & 0x3E0;
      return k & 0x3F8;
    case 3: return k & 0x3E0;
    case 4: return k & 0x3E0;
    case 5: return ((I >> 12) & 1) ? (k & 0x3FC) : (k & 0x3E0);
    case 6: return ((I >> 12) & 1) ? (k & 0x3FC) : (k & 0x3E0);
    default: return k & 0x3E0;
  }
}

template <std::size_t... Is>
constexpr std::array<ThumbHandler, 1024> make_thumb_table(std::index_sequence<Is...>) {
  return {{&thumb_exec<canonical_key(static_cast<u32>(Is))>...}};
}

// The formats that change only registers r0-r7 and the flags, at the cost of their fetch alone:
// shifts by an immediate, add and subtract, the 8-bit immediates and the ALU operations other than
// shifts by a register and MUL, which take extra cycles.
constexpr bool thumb_quiet(u32 k) {
  const u32 I = k << 6;
  if ((I >> 13) <= 1) return true;
  if ((I >> 10) != 0x10) return false;
  const u32 alu = (I >> 6) & 15;
  return alu != 2 && alu != 3 && alu != 4 && alu != 7 && alu != 13;
}

// B and B cond as steps: r15 as their handlers set it, then the branch (run_step.h).
template <u32 cond>
QM_STEP u32 thumb_branch_step(Machine& m, const RunOp* e, u32 pc, u32 cycles, u32 fetch) {
  Cpu& c = m.cpu;
  c.r[15] = pc + 4;
  u32 offset;
  if constexpr (cond == 14) {
    offset = sign_extend(e->op & 0x7FF, 11) * 2;  // B
  } else {
    if (!condition_passed(cond, c)) return step_on_quietly<2>(m, e, pc, cycles, fetch, fetch);
    offset = sign_extend(e->imm, 8) * 2;
  }
  const u32 target = pc + 4 + offset;
  return step_on_branching<2>(m, e, pc, cycles, fetch, target & ~1u, m.wait_n[region_of(target)]);
}

// The step of a run for each format (run_step.h).
template <u32 K>
constexpr RunStep thumb_step() {
  constexpr u32 I = K << 6;
  constexpr u32 top3 = I >> 13;
  constexpr RunStep watched = &run_step<2, false, &thumb_exec<K>>;
  if constexpr (top3 == 6 && ((I >> 12) & 1) && ((I >> 8) & 15) < 14) {
    return &thumb_branch_step<(I >> 8) & 15>;
  } else if constexpr ((I >> 11) == 0x1C) {
    return &thumb_branch_step<14>;
  } else if constexpr (thumb_quiet(K)) {
    return &run_step<2, true, &thumb_exec<K>>;
  } else if constexpr (top3 == 2 && (I >> 11) == 0x09) {
    return &run_step_memory<2, LoadPcRelative, 4, watched>;
  } else if constexpr (top3 == 2 && (I >> 12) == 0x5) {
    return &run_step_memory<2, RegisterOffset<(I >> 9) & 7>, 0, watched>;
  } else if constexpr (top3 == 3) {
    return &run_step_memory<2, ImmediateOffset<((I >> 12) & 1) != 0, ((I >> 11) & 1) != 0>, 0, watched>;
  } else if constexpr (top3 == 4 && ((I >> 12) & 1)) {
    return &run_step_memory<2, SpRelative<((I >> 11) & 1) != 0>, 0, watched>;
  } else if constexpr (top3 == 4) {
    return &run_step_memory<2, HalfwordImmediate<((I >> 11) & 1) != 0>, 0, watched>;
  } else {
    return watched;
  }
}

template <std::size_t... Is>
constexpr std::array<RunStep, 1024> make_thumb_steps(std::index_sequence<Is...>) {
  return {{thumb_step<canonical_key(static_cast<u32>(Is))>()...}};
}

}  // namespace

constinit const std::array<ThumbHandler, 1024> thumb_handlers = make_thumb_table(std::make_index_sequence<1024>{});
constinit const std::array<RunStep, 1024> thumb_steps = make_thumb_steps(std::make_index_sequence<1024>{});

bool thumb_is_quiet(u32 op) { return thumb_quiet(op >> 6); }

RunOp decode_thumb(u32 op) {
  RunOp o{};
  o.handler.thumb = thumb_handlers[op >> 6];
  o.op = op;
  const auto set = [&o](u32 rd, u32 rs, u32 rn, u32 imm) {
    o.rd = static_cast<u8>(rd);
    o.rs = static_cast<u8>(rs);
    o.rn = static_cast<u8>(rn);
    o.imm = static_cast<u8>(imm);
  };
  const u32 low = op & 7, mid = (op >> 3) & 7, high = (op >> 8) & 7, byte = op & 0xFF;
  switch (op >> 13) {
    case 0: set(low, mid, (op >> 6) & 7, (op >> 6) & 31); break;  // shifts (imm5), add/subtract (rn or imm3)
    case 1: set(high, 0, 0, byte); break;                         // immediates
    case 2:
      if ((op >> 10) == 0x11) set((op & 7) | ((op >> 4) & 8), (op >> 3) & 15, 0, 0);  // high registers
      else if ((op >> 11) == 0x09) set(high, 0, 0, byte);                             // pc-relative load
      else set(low, mid, (op >> 6) & 7, 0);  // ALU operations, register offsets
      break;
    case 3: set(low, mid, 0, (op >> 6) & 31); break;  // immediate offsets
    case 4:
      if ((op >> 12) & 1) set(high, 0, 0, byte);  // sp-relative
      else set(low, mid, 0, (op >> 6) & 31);      // halfword immediate offsets
      break;
    case 5: set(high, 0, 0, byte); break;  // addresses, sp adjustment, push and pop
    case 6: set(high, 0, 0, byte); break;  // block transfers, conditional branches, SWI
    default: break;                        // branches read op
  }
  return o;
}

}  // namespace quillmere::detail
