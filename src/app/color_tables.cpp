#include "app/color_tables.h"

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

std::uint32_t widen(std::uint32_t c) { return (c << 3) | (c >> 2); }

// The LCD's response: linear light mixed across channels (its colour filters bleed), then
// re-encoded with a 2.2 gamma and dimmed, since the panel never reached full white.
std::uint32_t lcd_channel(double mixed) {
  const double value = std::pow(mixed, 0.45454545454545453) * 0.9107142857142857 * 255.0;
  return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

ColorTables build_color_tables(PixelOrder order) {
  ColorTables tables;
  tables.raw.resize(color_table_size);
  tables.lcd.resize(color_table_size);
  double linear[32];
  for (int c = 0; c < 32; ++c) linear[c] = std::pow(c / 31.0, 4.0);
  for (int i = 0; i < color_table_size; ++i) {
    const int r5 = i & 31, g5 = (i >> 5) & 31, b5 = (i >> 10) & 31;
    tables.raw[i] = in_order(pack_argb(widen(r5), widen(g5), widen(b5)), order);
    const double r = linear[r5], g = linear[g5], b = linear[b5];
    tables.lcd[i] = in_order(
        pack_argb(lcd_channel((255 * r + 50 * g + 0 * b) / 255), lcd_channel((10 * r + 230 * g + 30 * b) / 255),
                  lcd_channel((50 * r + 10 * g + 220 * b) / 255)),
        order);
  }
  return tables;
}

void convert_pixels(const std::uint16_t* in, std::uint32_t* out, int count, const std::uint32_t* table) {
  for (int i = 0; i < count; ++i) out[i] = table[in[i] & 0x7FFF];
}

}  // namespace quillmere
