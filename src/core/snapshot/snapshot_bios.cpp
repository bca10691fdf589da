// Carrying a restored state across a change of the BIOS setting. Outside the BIOS both BIOSes leave
// the machine alike, so such a state loads as it is. Inside it, the only moment worth rescuing is an
// interrupt wait, which is rewound to the SWI instruction that started it so the other BIOS can run
// the call again. Anything else (an interrupt handler, another call in progress) is refused.
#include <array>

#include "core/cpu/cpu.h"
#include "core/snapshot/snapshot_internal.h"

namespace quillmere {

namespace {

constexpr u32 bios_last_address = 0x3FFF;
// The real BIOS's IntrWait: its halt loop, and the address its inner call returns to.
constexpr u32 wait_loop_first = 0x344;
constexpr u32 wait_loop_last = 0x34C;
constexpr u32 wait_return = 0x170;
constexpr u32 svc_stack_top = 0x03007FE0;

// Stack words come only from the state's IWRAM, where the BIOS keeps its stacks.
bool iwram_word(const Machine& s, u32 addr, u32& out) {
  if ((addr & 3) != 0 || (addr >> 24) != 0x03) return false;
  const u8* p = s.iwram + (addr & 0x7FFF);
  out = static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
        static_cast<u32>(p[3]) << 24;
  return true;
}

// Code lies in the state's work RAM or in the cartridge; anywhere else is unreadable here.
bool code_byte(const Machine& s, std::span<const u8> rom, u32 addr, u8& out) {
  switch (addr >> 24) {
    case 0x02: out = s.ewram[addr & 0x3FFFF]; return true;
    case 0x03: out = s.iwram[addr & 0x7FFF]; return true;
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D: {
      const u32 offset = addr & 0x1FFFFFF;
      if (offset >= rom.size()) return false;
      out = rom[offset];
      return true;
    }
    default: return false;
  }
}

// The number of the SWI instruction at addr, or -1 when it cannot be read or is no SWI.
int swi_number(const Machine& s, std::span<const u8> rom, u32 addr, bool thumb) {
  std::array<u8, 4> b{};
  const u32 size = thumb ? 2 : 4;
  for (u32 i = 0; i < size; ++i) {
    if (!code_byte(s, rom, addr + i, b[i])) return -1;
  }
  if (thumb) return b[1] == 0xDF ? b[0] : -1;
  return (b[3] & 0x0F) == 0x0F ? b[2] : -1;
}

// The built-in BIOS keeps a waiting CPU on the game's own SWI, so the real BIOS can simply run it
// again; inside the stub (the interrupt dispatcher) there is nothing the real BIOS could continue.
bool from_built_in(Machine& s) {
  if (s.cpu.exec_pc <= bios_last_address) return false;
  if (s.cpu.intr_wait) {
    s.cpu.intr_wait = false;
    s.halted = false;
  }
  return true;
}

bool from_real(Machine& s, std::span<const u8> rom) {
  Cpu& c = s.cpu;
  if (c.exec_pc > bios_last_address) return true;

  // Where the call returns to and the caller's status, found either in the Supervisor registers
  // (the call has not pushed anything yet) or on the stacks of the real BIOS's wait loop.
  u32 ret = 0;
  u32 caller_psr = 0;
  bool frame = false;  // the wait loop's frame on the System and Supervisor stacks
  bool inner = false;  // IntrWait called from VBlankIntrWait: one more frame on the System stack
  u32 sp = 0, w0 = 0, w2 = 0, w3 = 0;
  std::array<u32, 4> k{};
  const u32 mode = c.cpsr & 0x1F;
  if (mode == mode_svc) {
    ret = c.r[14];
    caller_psr = c.spsr[3];
  } else if (mode == mode_system && s.halted) {
    sp = c.r[13];
    if (c.exec_pc >= wait_loop_first && c.exec_pc <= wait_loop_last) {
      u32 w1 = 0;
      if (!iwram_word(s, sp, w0) || !iwram_word(s, sp + 4, w1) || w1 != wait_return) return false;
      sp += 8;
      inner = true;
    } else if (c.r[14] != wait_return) {
      return false;
    }
    if (!iwram_word(s, sp, w2) || !iwram_word(s, sp + 4, w3)) return false;
    for (u32 i = 0; i < 4; ++i) {
      if (!iwram_word(s, c.bank_sp[3] + 4 * i, k[i])) return false;
    }
    if (k[0] != c.spsr[3]) return false;
    caller_psr = k[0];
    ret = k[3];
    frame = true;
  } else {
    return false;
  }

  const u32 caller_mode = caller_psr & 0x1F;
  if (caller_mode == mode_irq || caller_mode == mode_svc) return false;
  if (frame && caller_mode != mode_system && caller_mode != mode_user) return false;
  const bool thumb = (caller_psr & flag_t) != 0;
  const u32 swi_address = ret - (thumb ? 2 : 4);
  const int number = swi_number(s, rom, swi_address, thumb);

  if (inner) {
    if (!((number == 4 && (c.r[1] & 0x3FFF) != 0) || number == 5)) return false;
    c.r[0] = 1;
    c.r[4] = w0;
  } else if (!frame) {
    if (number != 4 && number != 5) return false;
    c.r[13] = svc_stack_top;
    switch_mode(s, caller_mode);
    c.cpsr = caller_psr;
    c.exec_pc = swi_address;
    s.halted = false;
    c.intr_wait = false;
    return true;
  } else if (number != 2 && number != 5) {
    return false;
  }
  // Unwind the wait loop's frames: the caller's registers come back from the stacks, and the
  // Supervisor stack drops the four words the call pushed.
  c.r[2] = w2;
  c.r[11] = k[1];
  c.r[12] = k[2];
  c.r[13] = sp + 8;
  c.r[14] = w3;
  c.bank_sp[3] += 16;
  c.bank_lr[3] = ret;
  c.cpsr = caller_psr;  // System or User: the same register bank as now
  c.exec_pc = swi_address;
  s.halted = false;
  c.intr_wait = false;
  return true;
}

}  // namespace

bool convert_bios_setting(Machine& state, bool saved_on_real_bios, std::span<const u8> rom) {
  if ((state.cpu.cpsr & 0x1F) == mode_irq) return false;
  return saved_on_real_bios ? from_real(state, rom) : from_built_in(state);
}

}  // namespace quillmere
