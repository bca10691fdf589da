// Inline definitions of the bus paths, shared by bus.cpp's out-of-line entry points and the
// interpreters. Each access is one switch on the top address byte plus one cost-table lookup.
#pragma once

#include <cstring>

#include "core/machine.h"
#include "core/memory/bus.h"
#include "core/memory/io.h"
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
    note_store(m, marks_save + (o >> store_mark_shift));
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

// The direct-access part of a read of `width` bytes, the address aligned to it: true, with the value
// and the access's cost, when the page covers it.
template <u32 width>
QM_INLINE bool direct_read(const Machine& m, u32 a, u32& v, u32& cost) {
  a &= ~(width - 1);
  const FastPage& p = m.pages[a >> 24];
  const u32 off = a & p.mask;
  if (off >= p.read_limit) return false;
  if constexpr (width == 1) v = p.data[off];
  else if constexpr (width == 2) v = load16(p.data + off);
  else v = load32(p.data + off);
  cost = width == 4 ? p.cost32 : p.cost16;
  return true;
}

// The direct-access part of the reads: true, with the value and its cost charged, when the page
// covers the access; false, with nothing changed, when it needs the full path.
template <u32 width>
QM_INLINE bool try_read(Machine& m, u32 a, u32& v) {
  u32 cost;
  if (!direct_read<width>(m, a, v, cost)) return false;
  m.cpu.step_cycles += cost;  // after the load, which may alias it, so that later additions merge
  return true;
}
QM_INLINE bool try_read8(Machine& m, u32 a, u32& v) { return try_read<1>(m, a, v); }
QM_INLINE bool try_read16(Machine& m, u32 a, u32& v) { return try_read<2>(m, a, v); }
QM_INLINE bool try_read32(Machine& m, u32 a, u32& v) { return try_read<4>(m, a, v); }

QM_INLINE u32 bus_read8(Machine& m, u32 a) {
  u32 v;
  if (try_read8(m, a, v)) [[likely]]
    return v;
  return bus_read8_full(m, a);
}

QM_INLINE u32 bus_read16(Machine& m, u32 a) {
  u32 v;
  if (try_read16(m, a, v)) [[likely]]
    return v;
  return bus_read16_full(m, a & ~1u);
}

QM_INLINE u32 bus_read32(Machine& m, u32 a) {
  u32 v;
  if (try_read32(m, a, v)) [[likely]]
    return v;
  return bus_read32_full(m, a & ~3u);
}

// The reads of a single load, for its handler. A load changes nothing before its read, so when the
// direct-access page does not cover the address the handler may simply start over on the full bus
// path: `missed` says so, and the full-path instance is then a tail call with nothing to keep alive
// around it, which spares the common path a call frame.
template <bool full>
struct LoadBus {
  Machine& m;
  bool missed = false;

  QM_INLINE u32 read8(u32 a) {
    if constexpr (full) return bus_read8(m, a);
    u32 v = 0;
    missed = !try_read8(m, a, v);
    return v;
  }
  QM_INLINE u32 read16(u32 a) {
    if constexpr (full) return bus_read16(m, a);
    u32 v = 0;
    missed = !try_read16(m, a, v);
    return v;
  }
  QM_INLINE u32 read32(u32 a) {
    if constexpr (full) return bus_read32(m, a);
    u32 v = 0;
    missed = !try_read32(m, a, v);
    return v;
  }
  // Stores always complete, on the full path where the page does not cover them.
  QM_INLINE void write8(u32 a, u32 v);
  QM_INLINE void write16(u32 a, u32 v);
  QM_INLINE void write32(u32 a, u32 v);
  // Internal cycles of the instruction.
  QM_INLINE void idle(u32 n) { m.cpu.step_cycles += n; }
};

// Runs a handler's full-path instance out of line, so that the handler that gives up on its direct
// read ends in a jump rather than a call with a frame around it.
template <void (*handler)(Machine&, const RunOp&)>
[[gnu::noinline, gnu::cold]] void on_full_path(Machine& m, const RunOp& o) {
  handler(m, o);
}

// A store into a marked block (memory/store_marks.h), after the store: clears the mark; when the
// block holds decoded code (cpu/runs.cpp), the batch ends after the storing instruction, so that no run
// decoded before the store goes on running.
[[gnu::cold]] void marked_block_written(Machine& m, u32 mark);

QM_INLINE void watch_marks(Machine& m, const FastPage& p, u32 off) {
  const u32 mark = p.marks + (off >> store_mark_shift);
  if (m.store_marks[mark]) [[unlikely]]
    marked_block_written(m, mark);
}

QM_INLINE void bus_write8(Machine& m, u32 a, u32 v) {
  const FastPage& p = m.pages[a >> 24];
  const u32 off = a & p.mask;
  if (off < p.write8_limit) [[likely]] {
    m.cpu.step_cycles += p.cost16;
    p.data[off] = static_cast<u8>(v);
    watch_marks(m, p, off);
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
    watch_marks(m, p, off);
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
    watch_marks(m, p, off);
    return;
  }
  bus_write32_full(m, addr, v);  // unaligned: the 8-bit SRAM sees every address line
}

template <bool full>
QM_INLINE void LoadBus<full>::write8(u32 a, u32 v) {
  bus_write8(m, a, v);
}
template <bool full>
QM_INLINE void LoadBus<full>::write16(u32 a, u32 v) {
  bus_write16(m, a, v);
}
template <bool full>
QM_INLINE void LoadBus<full>::write32(u32 a, u32 v) {
  bus_write32(m, a, v);
}

// The accesses of a single load or store in a decoded run's step: plain memory only, with the cost
// counted here rather than in the step. Where the page does not cover an access, or a store would
// reach decoded code, `missed` is set and nothing has changed, so that the instruction can start over
// on the paths above. A store into a block a checkpoint watches clears its mark and goes on here: the
// instruction keeps its direct step.
struct DirectBus {
  Machine& m;
  u32 cycles = 0;
  bool missed = false;

  QM_INLINE u32 read8(u32 a) { return read<1>(a); }
  QM_INLINE u32 read16(u32 a) { return read<2>(a); }
  QM_INLINE u32 read32(u32 a) { return read<4>(a); }
  QM_INLINE void write8(u32 a, u32 v) {
    const FastPage& p = m.pages[a >> 24];
    const u32 off = a & p.mask;
    if (off >= p.write8_limit || !may_store(p, off)) [[unlikely]] {
      fail();
      return;
    }
    cycles += p.cost16;
    p.data[off] = static_cast<u8>(v);
  }
  QM_INLINE void write16(u32 a, u32 v) {
    const FastPage& p = m.pages[(a & ~1u) >> 24];
    const u32 off = (a & ~1u) & p.mask;
    if (off >= p.write_limit || !may_store(p, off)) [[unlikely]] {
      fail();
      return;
    }
    cycles += p.cost16;
    store16(p.data + off, v);
  }
  QM_INLINE void write32(u32 a, u32 v) {
    const FastPage& p = m.pages[(a & ~3u) >> 24];
    const u32 off = (a & ~3u) & p.mask;
    if (off >= p.write_limit || !may_store(p, off)) [[unlikely]] {
      fail();
      return;
    }
    cycles += p.cost32;
    store32(p.data + off, v);
  }
  QM_INLINE void idle(u32 n) { cycles += n; }

 private:
  QM_INLINE bool may_store(const FastPage& p, u32 off) {
    const u32 mark = p.marks + (off >> store_mark_shift);
    if (m.store_marks[mark] == 0) [[likely]]
      return true;
    // Makes the compiler read the mark again below, so that the test above stays a compare with
    // memory: keeping the mark in a register costs every store step a saved register.
    asm volatile("" ::: "memory");
    if (m.store_marks[mark] & mark_code) return false;
    m.store_marks[mark] = 0;  // written, as far as the checkpoint is concerned
    return true;
  }
  template <u32 width>
  QM_INLINE u32 read(u32 a) {
    u32 v, cost;
    if (!direct_read<width>(m, a, v, cost)) [[unlikely]]
      return fail();
    cycles += cost;
    return v;
  }
  QM_INLINE u32 fail() {
    missed = true;
    return 0;
  }
};

}  // namespace quillmere::detail
