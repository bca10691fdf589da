// Out-of-line bus entry points and WAITCNT decoding (Part 3.1).
#include "core/bus.h"

#include "core/bus_inline.h"

namespace quillmere {

// Gives callers ordinary functions for the always-inlined bus paths, and turns WAITCNT into cycle
// counts per address region. decode_waitcnt fills wait_n and wait_s first, because the three cost
// tables are sums of them. The tables follow the register only when it runs, so it must run again
// after WAITCNT changes.
u32 read8(Machine& m, u32 a) { return detail::bus_read8(m, a); }
u32 read16(Machine& m, u32 a) { return detail::bus_read16(m, a); }
u32 read32(Machine& m, u32 a) { return detail::bus_read32(m, a); }
void write8(Machine& m, u32 a, u32 v) { detail::bus_write8(m, a, v); }
void write16(Machine& m, u32 a, u32 v) { detail::bus_write16(m, a, v); }
void write32(Machine& m, u32 a, u32 v) { detail::bus_write32(m, a, v); }
u32 fetch16(Machine& m, u32 a) { return detail::bus_fetch16(m, a); }
u32 fetch32(Machine& m, u32 a) { return detail::bus_fetch32(m, a); }

void decode_waitcnt(Machine& m) {
  // Wait states by two-bit field; the + 1 below adds the access cycle itself, so field 0 costs 5
  // cycles.
  static constexpr u32 first[4] = {4, 3, 2, 8};
  const u32 w = io_get16(m, reg::waitcnt);
  const bool prefetch = (w >> 14) & 1;
  for (u32 r = 0; r < 16; ++r) m.wait_n[r] = m.wait_s[r] = 1;
  m.wait_n[2] = m.wait_s[2] = 3;
  const u32 sram = first[w & 3] + 1;
  const u32 ws0_n = first[(w >> 2) & 3] + 1;
  // Prefetch overrides the speed bit: sequential accesses then cost one cycle.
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
  for (u32 r = 0; r < 16; ++r) {
    // EWRAM, palette, VRAM and the cartridge sit on 16-bit buses: a word takes two accesses.
    const bool bus16 = r == 2 || r == 5 || r == 6 || r >= 8;
    m.cost16[r] = m.wait_n[r];
    // With WAITCNT 0, region 8 costs 5 + 3 = 8.
    m.cost32[r] = m.wait_n[r] + (bus16 ? m.wait_s[r] : 0);
    // Fetches count both halves as sequential: region 8 then costs 2 * 3 = 6.
    m.cost_fetch32[r] = bus16 ? 2 * m.wait_s[r] : m.wait_s[r];
  }
}

}  // namespace quillmere
