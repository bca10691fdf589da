// The noise channel's shift register, clocked many times at once.
#pragma once

#include "core/units.h"

namespace quillmere {

// Clocks the noise register `clocks` times. Each clock shifts right and feeds bit 0 xor bit 1 into
// bit 14 (and, in the short mode, into bit 6 as well).
void clock_noise_register(u32& lfsr, u32 clocks, bool short_mode);

}  // namespace quillmere
