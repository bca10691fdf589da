// The built-in BIOS: the stub in the BIOS area, the call dispatch, and the calls that manage the
// machine itself (resets, halts and interrupt waits, sound bias).
#include "core/bios/bios.h"

#include <cstdio>
#include <cstring>

#include "core/bios/bios_internal.h"
#include "core/cpu/cpu.h"
#include "core/memory/bus.h"
#include "core/memory/io.h"
#include "core/timers.h"
#include "core/units.h"

namespace quillmere {

namespace {

// Where the game's interrupt handler records which interrupts it has seen (0x03007FF8).
constexpr u32 intr_flags_offset = 0x7FF8;

u16 intr_flags(const Machine& m) {
  return static_cast<u16>(m.iwram[intr_flags_offset] | m.iwram[intr_flags_offset + 1] << 8);
}
void set_intr_flags(Machine& m, u32 v) {
  m.iwram[intr_flags_offset] = static_cast<u8>(v);
  m.iwram[intr_flags_offset + 1] = static_cast<u8>(v >> 8);
  note_store(m, marks_iwram + (intr_flags_offset >> store_mark_shift));
}

void soft_reset(Machine& m) {
  Cpu& c = m.cpu;
  const bool to_ewram = m.iwram[0x7FFA] != 0;
  std::memset(m.iwram + 0x7E00, 0, 0x200);
  note_untracked_writes(m);
  switch_mode(m, mode_system);
  c.bank_sp[3] = 0x03007FE0;  // Supervisor
  c.bank_lr[3] = 0;
  c.spsr[3] = 0;
  c.bank_sp[2] = 0x03007FA0;  // IRQ
  c.bank_lr[2] = 0;
  c.spsr[2] = 0;
  for (int i = 0; i < 13; ++i) c.r[i] = 0;
  c.r[13] = 0x03007F00;
  c.r[14] = 0;
  c.cpsr = mode_system;
  c.intr_wait = false;
  branch_to(m, to_ewram ? 0x02000000 : 0x08000000);
}

void clear_io(Machine& m, u32 from, u32 to_inclusive) { std::memset(m.io + from, 0, to_inclusive - from + 1); }

void register_ram_reset(Machine& m) {
  const u32 flags = m.cpu.r[0];
  io_set16(m, reg::dispcnt, 0x0080);
  if (flags & 0x0B) note_untracked_writes(m);  // RAM cleared whole
  if (flags & 0x01) std::memset(m.ewram, 0, sizeof m.ewram);
  // The last 0x200 bytes of IWRAM hold the stacks and the interrupt vector the caller still needs.
  if (flags & 0x02) std::memset(m.iwram, 0, sizeof m.iwram - 0x200);
  if (flags & 0x04) std::memset(m.palette, 0, sizeof m.palette);
  if (flags & 0x08) std::memset(m.vram, 0, sizeof m.vram);
  if (flags & 0x10) {
    std::memset(m.oam, 0, sizeof m.oam);
    m.oam_changed = true;
  }
  if (flags & 0x20) clear_io(m, 0x120, 0x15F);
  if (flags & 0x40) {
    clear_io(m, 0x060, 0x0A7);
    io_set16(m, reg::soundbias, 0x0200);
    sound_reset(m);
  }
  if (flags & 0x80) {
    clear_io(m, 0x002, 0x05F);
    clear_io(m, 0x0B0, 0x11F);
    clear_io(m, 0x200, 0x209);
    io_set16(m, reg::bg2pa, 0x0100);
    io_set16(m, reg::bg2pd, 0x0100);
    io_set16(m, reg::bg3pa, 0x0100);
    io_set16(m, reg::bg3pd, 0x0100);
    std::memset(m.dma, 0, sizeof m.dma);
    timers_catch_up(m);
    std::memset(m.timer, 0, sizeof m.timer);
    timers_catch_up(m);
    decode_waitcnt(m);
  }
}

// The game's handler ORs each serviced interrupt into 0x03007FF8; the wait ends when a wanted one
// appears there. Until then the SWI repeats after every interrupt, skipping the initial discard.
bool intr_wait(Machine& m, u32 discard, u32 wanted) {
  Cpu& c = m.cpu;
  if (!c.intr_wait && discard != 0) set_intr_flags(m, intr_flags(m) & ~wanted);
  io_set16(m, reg::ime, 1);
  if (intr_flags(m) & wanted) {
    set_intr_flags(m, intr_flags(m) & ~wanted);
    c.intr_wait = false;
    return true;
  }
  m.halted = true;
  c.intr_wait = true;
  return false;
}

}  // namespace

void write_bios_stub(Machine& m) {
  static constexpr u32 stub[] = {
      // vectors 0x00-0x14
      0xEAFFFFFE, 0xEAFFFFFE, 0xEAFFFFFE, 0xEAFFFFFE, 0xEAFFFFFE, 0xEAFFFFFE,
      0xE92D500F,  // 0x18 push {r0-r3, r12, lr}
      0xE3A00301,  // 0x1C mov r0, #0x04000000
      0xE28FE000,  // 0x20 add lr, pc, #0 (returns to 0x28)
      0xE510F004,  // 0x24 ldr pc, [r0, #-4] (the game's handler at 0x03FFFFFC)
      0xE8BD500F,  // 0x28 pop {r0-r3, r12, lr}
      0xE25EF004,  // 0x2C subs pc, lr, #4
  };
  std::memset(m.bios, 0, sizeof m.bios);
  std::memcpy(m.bios, stub, sizeof stub);
}

bool bios_call(Machine& m, u32 number) {
  m.bios_latch = 0xE3A02004;
  u32* r = m.cpu.r;
  switch (number) {
    case 0x00: soft_reset(m); return true;
    case 0x01: register_ram_reset(m); return true;
    case 0x02:
    case 0x03: m.halted = true; return true;
    case 0x04: return intr_wait(m, r[0], r[1]);
    case 0x05:
      r[0] = 1;
      r[1] = 1;
      return intr_wait(m, 1, 1);
    case 0x06: bios::div(m, static_cast<s32>(r[0]), static_cast<s32>(r[1])); return true;
    case 0x07: bios::div(m, static_cast<s32>(r[1]), static_cast<s32>(r[0])); return true;
    case 0x08: bios::sqrt(m); return true;
    case 0x09: bios::arc_tan(m); return true;
    case 0x0A: bios::arc_tan2(m); return true;
    case 0x0B: bios::cpu_set(m, false); return true;
    case 0x0C: bios::cpu_set(m, true); return true;
    case 0x0D: r[0] = 0xBAAE187F; return true;
    case 0x0E: bios::bg_affine_set(m); return true;
    case 0x0F: bios::obj_affine_set(m); return true;
    case 0x10: bios::bit_unpack(m); return true;
    case 0x11: bios::lz77(m, false); return true;
    case 0x12: bios::lz77(m, true); return true;
    case 0x13: bios::huffman(m); return true;
    case 0x14: bios::run_length(m, false); return true;
    case 0x15: bios::run_length(m, true); return true;
    case 0x16: bios::diff8(m, false); return true;
    case 0x17: bios::diff8(m, true); return true;
    case 0x18: bios::diff16(m); return true;
    case 0x19: io_write16(m, reg::soundbias, (io_get16(m, reg::soundbias) & 0xFC01) | (r[0] ? 0x200 : 0)); return true;
    case 0x1F: bios::midi_key_to_freq(m); return true;
    case 0x25: r[0] = 1; return true;  // MultiBoot: there is never a partner to boot
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x28:
    case 0x29: return true;  // the sound driver's calls: the game's own mixer does the work
    default:
      if (m.verbose) std::fprintf(stderr, "quillmere_gba: unimplemented SWI 0x%02X at %08X\n", number, m.cpu.exec_pc);
      return true;
  }
}

}  // namespace quillmere
