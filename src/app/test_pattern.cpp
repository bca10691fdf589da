/*
 * Computes each pixel from its position and `t` alone, so the same `t` gives the same picture.
 */
#include "app/test_pattern.h"

#include "core/output_format.h"

namespace quillmere {

void draw_test_pattern(std::span<std::uint16_t> pixels, long long t) {
  constexpr int width = int(screen_width), height = int(screen_height);
  if (pixels.size() < std::size_t(width * height)) return;
  // Halved, so blue moves one step every two frames and repeats after 64.
  const long long scroll = t / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned red = unsigned(31 * x / (width - 1));
      const unsigned green = unsigned(31 * y / (height - 1));
      const unsigned blue = unsigned((x + y + scroll) % 32);
      pixels[std::size_t(y * width + x)] = std::uint16_t(red | (green << 5) | (blue << 10));
    }
  }
}

}  // namespace quillmere
