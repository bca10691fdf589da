// The complete bus paths (one switch on the region byte). Included by bus.cpp only; the
// interpreters reach them through the noinline *_full functions when the direct-access table of
// bus_inline.h does not cover an access.
#pragma once

#include "core/memory/bus_inline.h"

namespace quillmere::detail {

// Reads without charging cycles; the address is already aligned to the width.
QM_INLINE u32 peek32(Machine& m, u32 a) {
  switch (a >> 24) {
    case 0x00:
      // BIOS bytes can be read only while the executing instruction itself lies in the BIOS. From
      // anywhere else the read returns bios_latch, which the fetch functions below refresh on each
      // BIOS fetch.
      if (a < bios_size) return m.cpu.exec_pc < bios_size ? load32(m.bios + a) : m.bios_latch;
      return m.open_bus;
    case 0x02: return load32(m.ewram + (a & 0x3FFFF));
    case 0x03: return load32(m.iwram + (a & 0x7FFF));
    case 0x04: {
      u32 o = a & 0xFFFFFF;
      if (o < io_size) return io_read16(m, o) | (static_cast<u32>(io_read16(m, o + 2)) << 16);
      return m.open_bus;
    }
    case 0x05: return load32(m.palette + (a & 0x3FF));
    case 0x06: return load32(m.vram + vram_offset(a));
    case 0x07: return load32(m.oam + (a & 0x3FF));
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D: return rom_read32(m, a);
    case 0x0E:
    // The save memory is 8 bits wide, so its one byte appears in all four lanes: a stored 0x5A
    // reads as 0x5A5A5A5A.
    case 0x0F: return m.save_mem[a & 0x7FFC] * 0x01010101u;
    default: return m.open_bus;
  }
}

QM_INLINE u32 peek16(Machine& m, u32 a) {
  switch (a >> 24) {
    case 0x00:
      if (a < bios_size) {
        if (m.cpu.exec_pc < bios_size) return load16(m.bios + a);
        // Bit 1 of the address picks the half of the latched word: offset 0 gives bits 0-15,
        // offset 2 gives bits 16-31.
        return (m.bios_latch >> ((a & 2) * 8)) & 0xFFFF;
      }
      return (m.open_bus >> ((a & 2) * 8)) & 0xFFFF;
    case 0x02: return load16(m.ewram + (a & 0x3FFFF));
    case 0x03: return load16(m.iwram + (a & 0x7FFF));
    case 0x04: {
      u32 o = a & 0xFFFFFF;
      if (o < io_size) return io_read16(m, o);
      return (m.open_bus >> ((a & 2) * 8)) & 0xFFFF;
    }
    case 0x05: return load16(m.palette + (a & 0x3FF));
    case 0x06: return load16(m.vram + vram_offset(a));
    case 0x07: return load16(m.oam + (a & 0x3FF));
    case 0x0D:
      // Must be tested before the ROM read, because the window overlays ROM addresses: all of
      // region 0x0D with a ROM of up to 16 MiB, otherwise only from 0x0DFFFF00.
      if (in_eeprom_window(m, a)) return eeprom_read_bit(m);
      return rom_read16(m, a);
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C: return rom_read16(m, a);
    case 0x0E:
    case 0x0F: return m.save_mem[a & 0x7FFE] * 0x0101u;
    default: return (m.open_bus >> ((a & 2) * 8)) & 0xFFFF;
  }
}

QM_INLINE u32 full_read8(Machine& m, u32 a) {
  // The cost tables see only the low four bits of the top byte, while the switch sees all eight:
  // 0x12000000 is charged like EWRAM but reads open bus.
  m.cpu.step_cycles += m.cost16[region_of(a)];
  const u32 shift = (a & 3) * 8;
  switch (a >> 24) {
    case 0x00:
      if (a < bios_size) return m.cpu.exec_pc < bios_size ? m.bios[a] : (m.bios_latch >> shift) & 0xFF;
      return (m.open_bus >> shift) & 0xFF;
    case 0x02: return m.ewram[a & 0x3FFFF];
    case 0x03: return m.iwram[a & 0x7FFF];
    case 0x04: {
      u32 o = a & 0xFFFFFF;
      // Registers are read as halfwords and the byte is then cut out: offset 5 reads the halfword
      // at 4 and shifts it right by 8.
      if (o < io_size) return (io_read16(m, o & ~1u) >> ((o & 1) * 8)) & 0xFF;
      return (m.open_bus >> shift) & 0xFF;
    }
    case 0x05: return m.palette[a & 0x3FF];
    case 0x06: return m.vram[vram_offset(a)];
    case 0x07: return m.oam[a & 0x3FF];
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D: {
      u32 o = a & 0x1FFFFFF;
      if (o < m.rom.size()) return m.rom[o];
      // The byte of the halfword rom_read16 would return here. Past the end, 0x08345678 reads as
      // 0x2B3C, so the byte at 0x08345679 is 0x2B.
      return ((a >> 1) >> ((a & 1) * 8)) & 0xFF;
    }
    case 0x0E:
    case 0x0F: return m.save_mem[a & 0x7FFF];
    default: return (m.open_bus >> shift) & 0xFF;
  }
}

QM_INLINE u32 full_read16(Machine& m, u32 a) {
  // peek16 expects an aligned address; an odd one could load past the end of a memory array.
  a &= ~1u;
  m.cpu.step_cycles += m.cost16[region_of(a)];
  return peek16(m, a);
}

QM_INLINE u32 full_read32(Machine& m, u32 a) {
  a &= ~3u;
  m.cpu.step_cycles += m.cost32[region_of(a)];
  return peek32(m, a);
}

QM_INLINE void full_write8(Machine& m, u32 a, u32 v) {
  m.cpu.step_cycles += m.cost16[region_of(a)];
  v &= 0xFF;
  switch (a >> 24) {
    case 0x02:
      m.ewram[a & 0x3FFFF] = static_cast<u8>(v);
      note_store(m, marks_ewram + ((a & 0x3FFFF) >> store_mark_shift));
      return;
    case 0x03:
      m.iwram[a & 0x7FFF] = static_cast<u8>(v);
      note_store(m, marks_iwram + ((a & 0x7FFF) >> store_mark_shift));
      return;
    case 0x04: {
      u32 o = a & 0xFFFFFF;
      if (o < io_size) io_write8(m, o, v);
      return;
    }
    // An 8-bit store fills both halves of the aligned halfword: 0x1F written to 0x05000003 puts
    // 0x1F1F at offset 2. The direct page cannot do this, hence its write8_limit of 0.
    case 0x05: store16(m.palette + (a & 0x3FE), v * 0x0101u); return;
    case 0x06: {
      // Byte writes reach only the background area; the object area ignores them.
      u32 o = vram_offset(a);
      // The low three bits of the first I/O byte are the video mode. The bitmap modes, 3 and up,
      // extend the background area to 0x14000, so a byte written to 0x06010000 lands in mode 3 and
      // is dropped in mode 0.
      u32 limit = (m.io[0] & 7) >= 3 ? 0x14000u : 0x10000u;
      if (o < limit) {
        store16(m.vram + (o & ~1u), v * 0x0101u);
        note_store(m, marks_vram + (o >> store_mark_shift));
      }
      return;
    }
    case 0x0E:
    // sram_store compares first, so rewriting the same value does not make the battery file due
    // for a write.
    case 0x0F: sram_store(m, a & 0x7FFF, v); return;
    default: return;  // BIOS, ROM, OAM (8-bit) and unmapped space
  }
}

QM_INLINE void full_write16(Machine& m, u32 addr, u32 v) {
  // The aligned address serves everything but the SRAM, which needs the low bits of addr to choose
  // its byte.
  const u32 a = addr & ~1u;
  m.cpu.step_cycles += m.cost16[region_of(a)];
  v &= 0xFFFF;
  switch (a >> 24) {
    case 0x02:
      store16(m.ewram + (a & 0x3FFFF), v);
      note_store(m, marks_ewram + ((a & 0x3FFFF) >> store_mark_shift));
      return;
    case 0x03:
      store16(m.iwram + (a & 0x7FFF), v);
      note_store(m, marks_iwram + ((a & 0x7FFF) >> store_mark_shift));
      return;
    case 0x04: {
      u32 o = a & 0xFFFFFF;
      if (o >= io_size) return;
      if (o >= 0xA0 && o <= 0xA6) {
        // Offsets 0xA0-0xA3 feed FIFO 0 and 0xA4-0xA7 feed FIFO 1. The low byte is queued first:
        // 0x1234 enters as 0x34, then 0x12.
        int fifo = o >= 0xA4 ? 1 : 0;
        fifo_write(m, fifo, static_cast<u8>(v));
        fifo_write(m, fifo, static_cast<u8>(v >> 8));
        return;
      }
      io_write16(m, o, v);
      return;
    }
    case 0x05: store16(m.palette + (a & 0x3FF), v); return;
    case 0x06:
      store16(m.vram + vram_offset(a), v);
      // The mark is taken from the folded offset, so that a store through the mirror at 0x0601A000
      // marks the block at 0x12000 that it really changed.
      note_store(m, marks_vram + (vram_offset(a) >> store_mark_shift));
      return;
    case 0x07:
      store16(m.oam + (a & 0x3FF), v);
      m.oam_changed = true;
      return;
    case 0x0D:
      // The EEPROM is a serial device: each halfword carries one bit, in bit 0.
      if (in_eeprom_window(m, a)) eeprom_write_bit(m, v & 1);
      return;
    // The SRAM takes the byte lane of the address it is given from the halfword on the data bus.
    case 0x0E:
    case 0x0F: sram_store(m, addr & 0x7FFF, v >> ((addr & 1) * 8)); return;
    default: return;
  }
}

QM_INLINE void full_write32(Machine& m, u32 addr, u32 v) {
  const u32 a = addr & ~3u;
  m.cpu.step_cycles += m.cost32[region_of(a)];
  switch (a >> 24) {
    case 0x02:
      store32(m.ewram + (a & 0x3FFFF), v);
      note_store(m, marks_ewram + ((a & 0x3FFFF) >> store_mark_shift));
      return;
    case 0x03:
      store32(m.iwram + (a & 0x7FFF), v);
      note_store(m, marks_iwram + ((a & 0x7FFF) >> store_mark_shift));
      return;
    case 0x04: {
      u32 o = a & 0xFFFFFF;
      if (o < io_size) io_write32(m, o, v);
      return;
    }
    case 0x05: store32(m.palette + (a & 0x3FF), v); return;
    case 0x06:
      store32(m.vram + vram_offset(a), v);
      note_store(m, marks_vram + (vram_offset(a) >> store_mark_shift));
      return;
    case 0x07:
      store32(m.oam + (a & 0x3FF), v);
      m.oam_changed = true;
      return;
    case 0x0E:
    // 0x11223344 stored at 0x0E000002 is shifted right by 16, and sram_store keeps the low byte,
    // 0x22.
    case 0x0F: sram_store(m, addr & 0x7FFF, v >> ((addr & 3) * 8)); return;
    default: return;
  }
}

// Instruction fetches: the fetch cost replaces the data cost, and the word feeds open bus and the
// BIOS latch.
QM_INLINE u32 full_fetch32(Machine& m, u32 a) {
  a &= ~3u;
  u32 v;
  // The two places code runs from almost always; everything else takes the general path.
  if ((a >> 24) == 0x08 && (a & 0x1FFFFFF) + 4 <= m.rom.size()) {
    v = load32(m.rom.data() + (a & 0x1FFFFFF));
  } else if ((a >> 24) == 0x03) {
    v = load32(m.iwram + (a & 0x7FFF));
  } else {
    // exec_pc must already be inside the BIOS when its code is fetched; otherwise peek32 returns
    // the old latch instead of the instruction.
    v = peek32(m, a);
    if (a < bios_size) m.bios_latch = v;
  }
  // A word costs two sequential accesses on a 16-bit bus: with WAITCNT 0, ROM at 0x08000000 takes
  // 2 x 3 = 6 cycles, IWRAM 1.
  m.cpu.step_cycles += m.cost_fetch32[region_of(a)];
  m.open_bus = v;
  return v;
}

QM_INLINE u32 full_fetch16(Machine& m, u32 a) {
  a &= ~1u;
  u32 v;
  if ((a >> 24) == 0x08 && (a & 0x1FFFFFF) + 2 <= m.rom.size()) {
    v = load16(m.rom.data() + (a & 0x1FFFFFF));
  } else if ((a >> 24) == 0x03) {
    v = load16(m.iwram + (a & 0x7FFF));
  } else {
    v = peek16(m, a);
    // The latch keeps the whole word around the halfword: a fetch at 0x13A latches the word at
    // 0x138.
    if (a < bios_size) m.bios_latch = load32(m.bios + (a & 0x3FFC));
  }
  m.cpu.step_cycles += m.wait_s[region_of(a)];
  // Repeating the halfword (0x46C0 becomes 0x46C046C0) gives open-bus reads the same value in
  // either half.
  m.open_bus = v * 0x00010001u;
  return v;
}

}  // namespace quillmere::detail
