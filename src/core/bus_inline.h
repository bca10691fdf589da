// Inline definitions of the bus paths (Part 3.1), shared by bus.cpp's out-of-line entry points and the
// interpreters. Each access is one switch on the top address byte plus one cost-table lookup.
#pragma once

#include <cstring>

#include "core/io.h"
#include "core/machine.h"
#include "core/units.h"

#define QM_INLINE inline __attribute__((always_inline))

namespace quillmere::detail {

QM_INLINE u32 load32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}
QM_INLINE u32 load16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}
QM_INLINE void store32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
QM_INLINE void store16(u8* p, u32 v) {
  u16 h = static_cast<u16>(v);
  std::memcpy(p, &h, 2);
}

QM_INLINE u32 region_of(u32 a) { return (a >> 24) & 15; }

// VRAM is 96 KiB mirrored in 128 KiB steps; the upper 32 KiB of each step repeats the object area.
QM_INLINE u32 vram_offset(u32 a) {
  u32 o = a & 0x1FFFF;
  return o >= 0x18000 ? o - 0x8000 : o;
}

QM_INLINE bool in_eeprom_window(const Machine& m, u32 a) {
  return m.has_eeprom && (m.rom.size() <= 0x1000000 || a >= 0x0DFFFF00);
}

// ROM beyond its end reads the address halved, as the cartridge bus returns it.
QM_INLINE u32 rom_read16(const Machine& m, u32 a) {
  u32 o = a & 0x1FFFFFE;
  if (o + 2 <= m.rom.size()) return load16(m.rom.data() + o);
  return (a >> 1) & 0xFFFF;
}
QM_INLINE u32 rom_read32(const Machine& m, u32 a) {
  u32 o = a & 0x1FFFFFC;
  if (o + 4 <= m.rom.size()) return load32(m.rom.data() + o);
  return rom_read16(m, a) | (rom_read16(m, a + 2) << 16);
}

QM_INLINE void sram_store(Machine& m, u32 o, u32 v) {
  u8 b = static_cast<u8>(v);
  if (m.save_mem[o] != b) {
    m.save_mem[o] = b;
    m.save_dirty = true;
  }
}

// Full paths (bus.cpp): every region and rule, with the access cost added to the step.
u32 bus_read8_full(Machine& m, u32 a);
u32 bus_read16_full(Machine& m, u32 a);
u32 bus_read32_full(Machine& m, u32 a);
void bus_write8_full(Machine& m, u32 a, u32 v);
void bus_write16_full(Machine& m, u32 a, u32 v);
void bus_write32_full(Machine& m, u32 a, u32 v);
u32 bus_fetch16_full(Machine& m, u32 a);
u32 bus_fetch32_full(Machine& m, u32 a);

// Fast paths: one table lookup on the top address byte; plain memory when inside the page's limits.
QM_INLINE u32 bus_read8(Machine& m, u32 a) {
  const FastPage& p = m.pages[a >> 24];
  const u32 off = a & p.mask;
  if (off < p.read_limit) [[likely]] {
    const u32 v = p.data[off];
    m.cpu.step_cycles += p.cost16;  // after the load, which may alias it, so that later additions merge
    return v;
  }
  return bus_read8_full(m, a);
}

QM_INLINE u32 bus_read16(Machine& m, u32 a) {
  a &= ~1u;
  const FastPage& p = m.pages[a >> 24];
  const u32 off = a & p.mask;
  if (off < p.read_limit) [[likely]] {
    const u32 v = load16(p.data + off);
    m.cpu.step_cycles += p.cost16;  // after the load, which may alias it, so that later additions merge
    return v;
  }
  return bus_read16_full(m, a);
}

QM_INLINE u32 bus_read32(Machine& m, u32 a) {
  a &= ~3u;
  const FastPage& p = m.pages[a >> 24];
  const u32 off = a & p.mask;
  if (off < p.read_limit) [[likely]] {
    const u32 v = load32(p.data + off);
    m.cpu.step_cycles += p.cost32;  // after the load, which may alias it, so that later additions merge
    return v;
  }
  return bus_read32_full(m, a);
}

QM_INLINE void bus_write8(Machine& m, u32 a, u32 v) {
  const FastPage& p = m.pages[a >> 24];
  const u32 off = a & p.mask;
  if (off < p.write8_limit) [[likely]] {
    m.cpu.step_cycles += p.cost16;
    p.data[off] = static_cast<u8>(v);
    return;
  }
  bus_write8_full(m, a, v);
}

QM_INLINE void bus_write16(Machine& m, u32 addr, u32 v) {
  const u32 a = addr & ~1u;
  const FastPage& p = m.pages[a >> 24];
  const u32 off = a & p.mask;
  if (off < p.write_limit) [[likely]] {
    m.cpu.step_cycles += p.cost16;
    store16(p.data + off, v);
    return;
  }
  bus_write16_full(m, addr, v);  // unaligned: the 8-bit SRAM sees every address line
}

QM_INLINE void bus_write32(Machine& m, u32 addr, u32 v) {
  const u32 a = addr & ~3u;
  const FastPage& p = m.pages[a >> 24];
  const u32 off = a & p.mask;
  if (off < p.write_limit) [[likely]] {
    m.cpu.step_cycles += p.cost32;
    store32(p.data + off, v);
    return;
  }
  bus_write32_full(m, addr, v);  // unaligned: the 8-bit SRAM sees every address line
}

}  // namespace quillmere::detail
