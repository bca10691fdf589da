/*
 * Only clears bits in a GBA key mask, never sets one; apply_turbo carries its phase between frames
 * in the caller's counters, so it must run once per frame.
 */
#include "input/key_mask.h"

#include <algorithm>

namespace quillmere {

std::uint16_t cancel_opposites(std::uint16_t mask) {
  const std::uint16_t horizontal = key_bit(GbaButton::Left) | key_bit(GbaButton::Right);
  const std::uint16_t vertical = key_bit(GbaButton::Up) | key_bit(GbaButton::Down);
  if ((mask & horizontal) == horizontal) mask = static_cast<std::uint16_t>(mask & ~horizontal);
  if ((mask & vertical) == vertical) mask = static_cast<std::uint16_t>(mask & ~vertical);
  return mask;
}

std::uint16_t apply_turbo(std::uint16_t mask, const BindingSet& set, TurboCounters& counters) {
  // Whole-number division: rate 8, where the limits allow it, gives 7 frames, 4 pressed and 3
  // released.
  const int period = 60 / std::clamp(set.turbo_rate, turbo_rate_min, turbo_rate_max);
  const int pressed_frames = (period + 1) / 2;
  for (int bit = 0; bit < 16; ++bit) {
    const std::uint16_t b = static_cast<std::uint16_t>(1u << bit);
    if (!(mask & b)) {
      // A release restarts the phase, so the next press registers at once.
      counters.held[bit] = 0;
      continue;
    }
    const int c = counters.held[bit];
    counters.held[bit] = static_cast<std::uint8_t>((c + 1) % period);
    if (set.turbo && (set.turbo_buttons & b) && c >= pressed_frames) mask = static_cast<std::uint16_t>(mask & ~b);
  }
  return mask;
}

}  // namespace quillmere
