// The last steps of the per-frame GBA key mask, kept free of devices so they test as plain
// functions: opposite directions cancel, then turbo chops held turbo buttons into presses.
#pragma once

#include "input/binding.h"

#include <array>
#include <cstdint>

namespace quillmere {

constexpr std::uint16_t key_bit(GbaButton b) { return static_cast<std::uint16_t>(1u << static_cast<int>(b)); }

// Frames each bit has been held, for the turbo phase.
struct TurboCounters {
  std::array<std::uint8_t, 16> held{};
};

// Left+Right and Up+Down both held press neither of the pair.
std::uint16_t cancel_opposites(std::uint16_t mask);

// A held turbo button is pressed for the first h of every p frames, p = 60 / rate and
// h = (p + 1) / 2 (rate 5: six on, six off). Counters run for every held bit, turbo or not.
std::uint16_t apply_turbo(std::uint16_t mask, const BindingSet& set, TurboCounters& counters);

}  // namespace quillmere
