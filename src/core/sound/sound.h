// The sound unit's public side: what the application and the headless runner take from a Machine
// after each frame. The bus and the scheduler reach the unit through units.h.
#pragma once

#include <vector>

#include "core/machine.h"

namespace quillmere {

// One stereo frame is produced every 512 CPU cycles: 32,768 Hz at the 16,777,216 Hz clock.
inline constexpr u32 cycles_per_sample = 512;

// Appends every pending value (signed 16-bit, stereo frames, left first) to `out`, empties the
// machine's buffer and returns the number of stereo frames taken.
u32 take_samples(Machine& m, std::vector<s16>& out);

}  // namespace quillmere
