// In the long mode the 15-bit register runs through all 32,767 non-zero values in one fixed order
// (its feedback is maximal), so any number of clocks is a step along that order: two lookups in
// tables built once, where clocking would take a round for every 14 clocks. The short mode, and a
// value outside the 15 bits (only a damaged snapshot holds one), are clocked as before.
#include "core/sound/noise_register.h"

#include <algorithm>

namespace quillmere {

namespace {

constexpr u32 long_period = 32767;

// Up to 14 clocks of the long mode at once: their feedback bits all come from bits 0-14 of the
// starting value, so they are computed together.
void clock_long(u32& lfsr, u32 n) {
  while (n > 0) {
    const u32 k = std::min(n, 14u);
    const u32 feedback = (lfsr ^ (lfsr >> 1)) & ((1u << k) - 1);
    lfsr = (lfsr >> k) | (feedback << (15 - k));
    n -= k;
  }
}

void clock_short(u32& lfsr, u32 n) {
  for (; n > 0; --n) {
    const u32 b = (lfsr ^ (lfsr >> 1)) & 1;
    lfsr = (lfsr >> 1) | (b << 14);
    lfsr = (lfsr & ~0x40u) | (b << 6);
  }
}

// The long mode's order of values from 0x7FFF, and where each value stands in it.
struct LongCycle {
  u16 value[long_period];
  u16 position[long_period + 1];  // by value; entry 0 unused (0 never leaves 0)
  LongCycle() {
    u32 lfsr = 0x7FFF;
    for (u32 i = 0; i < long_period; ++i) {
      value[i] = static_cast<u16>(lfsr);
      position[lfsr] = static_cast<u16>(i);
      clock_long(lfsr, 1);
    }
  }
};

const LongCycle& long_cycle() {
  static const LongCycle cycle;  // static storage, built on first use; nothing is allocated
  return cycle;
}

}  // namespace

void clock_noise_register(u32& lfsr, u32 clocks, bool short_mode) {
  if (short_mode || lfsr == 0 || lfsr > long_period) {
    short_mode ? clock_short(lfsr, clocks) : clock_long(lfsr, clocks);
    return;
  }
  const LongCycle& cycle = long_cycle();
  u32 at = cycle.position[lfsr] + clocks % long_period;
  if (at >= long_period) at -= long_period;
  lfsr = cycle.value[at];
}

}  // namespace quillmere
