// The picture's 15-bit BGR555 colours as 32-bit pixels, plain or as the GBA's dim, washed-out LCD
// showed them. Built once, in the channel order the picture texture takes; converting a pixel is
// one table lookup.
#pragma once

#include "app/display_options.h"

#include <cstdint>
#include <vector>

namespace quillmere {

inline constexpr int color_table_size = 32768;

// One ARGB8888 pixel (alpha 255) from 8-bit channels.
constexpr std::uint32_t pack_argb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// The channel order of a 32-bit pixel: ARGB8888 (0xAARRGGBB) or ABGR8888 (0xAABBGGRR). Both are
// the same bytes apart from red and blue trading places.
enum class PixelOrder { argb, abgr };

// An ARGB8888 pixel in the given order.
constexpr std::uint32_t in_order(std::uint32_t argb, PixelOrder order) {
  if (order == PixelOrder::argb) return argb;
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

struct ColorTables {
  std::vector<std::uint32_t> raw;  // each 5-bit channel widened to 8 bits
  std::vector<std::uint32_t> lcd;  // GBA LCD colour correction

  const std::uint32_t* table(ColorMode mode) const { return mode == ColorMode::gba_lcd ? lcd.data() : raw.data(); }
};

ColorTables build_color_tables(PixelOrder order = PixelOrder::argb);

// Converts `count` pixels (bit 15 ignored) through `table`.
void convert_pixels(const std::uint16_t* in, std::uint32_t* out, int count, const std::uint32_t* table);

}  // namespace quillmere
