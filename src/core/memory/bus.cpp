// Out-of-line bus entry points and WAITCNT decoding.
#include "core/memory/bus.h"

#include <algorithm>

#include "core/cpu/cpu.h"
#include "core/memory/bus_full.h"

namespace quillmere {

namespace detail {

// The full paths are kept out of line so that the interpreters' fast paths stay small.
[[gnu::noinline]] u32 bus_read8_full(Machine& m, u32 a) { return full_read8(m, a); }
[[gnu::noinline]] u32 bus_read16_full(Machine& m, u32 a) { return full_read16(m, a); }
[[gnu::noinline]] u32 bus_read32_full(Machine& m, u32 a) { return full_read32(m, a); }
[[gnu::noinline]] void bus_write8_full(Machine& m, u32 a, u32 v) { full_write8(m, a, v); }
[[gnu::noinline]] void bus_write16_full(Machine& m, u32 a, u32 v) { full_write16(m, a, v); }
[[gnu::noinline]] void bus_write32_full(Machine& m, u32 a, u32 v) { full_write32(m, a, v); }
[[gnu::noinline]] u32 bus_fetch16_full(Machine& m, u32 a) { return full_fetch16(m, a); }
[[gnu::noinline]] u32 bus_fetch32_full(Machine& m, u32 a) { return full_fetch32(m, a); }

}  // namespace detail

u32 read8(Machine& m, u32 a) { return detail::bus_read8(m, a); }
u32 read16(Machine& m, u32 a) { return detail::bus_read16(m, a); }
u32 read32(Machine& m, u32 a) { return detail::bus_read32(m, a); }
void write8(Machine& m, u32 a, u32 v) { detail::bus_write8(m, a, v); }
void write16(Machine& m, u32 a, u32 v) { detail::bus_write16(m, a, v); }
void write32(Machine& m, u32 a, u32 v) { detail::bus_write32(m, a, v); }
u32 fetch16(Machine& m, u32 a) { return detail::full_fetch16(m, a); }
u32 fetch32(Machine& m, u32 a) { return detail::full_fetch32(m, a); }

void build_fast_pages(Machine& m) {
  struct Area {
    u8* data;
    u32 mask;
    u32 read_limit;
    u32 write_limit;
    u32 write8_limit;
  };
  const u32 rom_limit = static_cast<u32>(std::min<std::size_t>(m.rom.size(), 0x2000000)) & ~3u;
  for (u32 top = 0; top < 256; ++top) {
    Area a{nullptr, 0, 0, 0, 0};  // BIOS (read protection), I/O, SRAM, unmapped: always the full path
    switch (top) {
      case 0x02: a = {m.ewram, 0x3FFFF, ewram_size, ewram_size, ewram_size}; break;
      case 0x03: a = {m.iwram, 0x7FFF, iwram_size, iwram_size, iwram_size}; break;
      case 0x05: a = {m.palette, 0x3FF, palette_size, palette_size, 0}; break;
      // The upper 32 KiB of each VRAM step mirror the object area: the full path folds them.
      case 0x06: a = {m.vram, 0x1FFFF, vram_size, vram_size, 0}; break;
      // OAM writes take the full path, which tells the sprite unit (oam_changed).
      case 0x07: a = {m.oam, 0x3FF, oam_size, 0, 0}; break;
      case 0x08:
      case 0x09:
      case 0x0A:
      case 0x0B:
      case 0x0C: a = {m.rom.data(), 0x1FFFFFF, rom_limit, 0, 0}; break;
      case 0x0D:
        // The EEPROM window answers 16-bit reads; the full path sorts out the widths.
        a = {m.rom.data(), 0x1FFFFFF, m.has_eeprom ? 0 : rom_limit, 0, 0};
        break;
      default: break;
    }
    FastPage& p = m.pages[top];
    p.data = a.data;
    p.mask = a.mask;
    p.read_limit = a.read_limit;
    p.write_limit = a.write_limit;
    p.write8_limit = a.write8_limit;
    const u32 r = top & 15;
    p.cost16 = m.cost16[r];
    p.cost32 = m.cost32[r];
    p.marks = top == 0x02 ? marks_ewram : top == 0x03 ? marks_iwram : top == 0x06 ? marks_vram : marks_none;
  }
  forget_runs(m);  // decoded runs point into the pages
}

void decode_waitcnt(Machine& m) {
  static constexpr u32 first[4] = {4, 3, 2, 8};
  const u32 w = io_get16(m, reg::waitcnt);
  const bool prefetch = (w >> 14) & 1;
  for (u32 r = 0; r < 16; ++r) m.wait_n[r] = m.wait_s[r] = 1;
  m.wait_n[2] = m.wait_s[2] = 3;
  const u32 sram = first[w & 3] + 1;
  const u32 ws0_n = first[(w >> 2) & 3] + 1;
  const u32 ws0_s = prefetch ? 1 : ((w >> 4) & 1) ? 2 : 3;
  const u32 ws1_n = first[(w >> 5) & 3] + 1;
  const u32 ws1_s = prefetch ? 1 : ((w >> 7) & 1) ? 2 : 5;
  const u32 ws2_n = first[(w >> 8) & 3] + 1;
  const u32 ws2_s = prefetch ? 1 : ((w >> 10) & 1) ? 2 : 9;
  m.wait_n[0x8] = m.wait_n[0x9] = ws0_n;
  m.wait_s[0x8] = m.wait_s[0x9] = ws0_s;
  m.wait_n[0xA] = m.wait_n[0xB] = ws1_n;
  m.wait_s[0xA] = m.wait_s[0xB] = ws1_s;
  m.wait_n[0xC] = m.wait_n[0xD] = ws2_n;
  m.wait_s[0xC] = m.wait_s[0xD] = ws2_s;
  m.wait_n[0xE] = m.wait_n[0xF] = m.wait_s[0xE] = m.wait_s[0xF] = sram;
  refresh_access_costs(m);
}

void refresh_access_costs(Machine& m) {
  for (u32 r = 0; r < 16; ++r) {
    // EWRAM, palette, VRAM and the cartridge sit on 16-bit buses: a word takes two accesses.
    const bool bus16 = r == 2 || r == 5 || r == 6 || r >= 8;
    m.cost16[r] = m.wait_n[r];
    m.cost32[r] = m.wait_n[r] + (bus16 ? m.wait_s[r] : 0);
    m.cost_fetch32[r] = bus16 ? 2 * m.wait_s[r] : m.wait_s[r];
  }
  build_fast_pages(m);
}

}  // namespace quillmere
