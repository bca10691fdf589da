#include "app/test_pattern.h"

namespace quillmere {

void draw_test_pattern(std::span<std::uint16_t> pixels, long long t) {
  constexpr int width = 240, height = 160;
  if (pixels.size() < std::size_t(width * height)) return;
  const long long scroll = t / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned red = unsigned(31 * x / 239);
      const unsigned green = unsigned(31 * y / 159);
      const unsigned blue = unsigned((x + y + scroll) % 32);
      pixels[std::size_t(y * width + x)] = std::uint16_t(red | (green << 5) | (blue << 10));
    }
  }
}

}  // namespace quillmere
