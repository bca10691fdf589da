// Blends each converted frame with the one before, on packed 32-bit pixels: Mix averages
// neighbouring frames (flicker effects become steady half-tones), Ghost keeps a fading trail like
// a slow LCD.
#pragma once

#include "app/display_options.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere {

// Per channel: the average of a and b, rounded up.
constexpr std::uint32_t mix_pixels(std::uint32_t a, std::uint32_t b) {
  return (a | b) - (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}

// Per channel: (5 x current + 3 x previous + 4) / 8, two channels per 16-bit lane at a time.
constexpr std::uint32_t ghost_pixels(std::uint32_t current, std::uint32_t previous) {
  constexpr std::uint32_t lanes = 0x00FF00FFu;
  const std::uint32_t even = ((5 * (current & lanes) + 3 * (previous & lanes) + 0x00040004u) >> 3) & lanes;
  const std::uint32_t odd = ((5 * ((current >> 8) & lanes) + 3 * ((previous >> 8) & lanes) + 0x00040004u) >> 3) & lanes;
  return even | (odd << 8);
}

class FrameBlender {
 public:
  // Blends `pixels` (count of them) in place. A change of mode or size starts afresh: the first
  // frame is shown unchanged.
  void apply(std::uint32_t* pixels, int count, BlendMode mode);
  // Forgets the previous frame (a fresh machine, a restored state).
  void reset() { valid_ = false; }

 private:
  std::vector<std::uint32_t> previous_;
  bool valid_ = false;
  BlendMode mode_ = BlendMode::off;
};

}  // namespace quillmere
