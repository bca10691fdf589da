// The picture unit's drawing steps. draw_line (units.h) runs them in order for one visible line:
// backgrounds into their LayerLine, sprites into the SpriteLine, then the composer writes the row.
#pragma once

#include <cstring>

#include "core/machine.h"
#include "core/memory/io.h"

namespace quillmere {

// Display registers the drawing reads (offsets into the I/O bytes).
namespace reg {
inline constexpr u32 bg0cnt = 0x008;
inline constexpr u32 bg0hofs = 0x010;
inline constexpr u32 bg0vofs = 0x012;
inline constexpr u32 win0h = 0x040;
inline constexpr u32 win1h = 0x042;
inline constexpr u32 win0v = 0x044;
inline constexpr u32 win1v = 0x046;
inline constexpr u32 winin = 0x048;
inline constexpr u32 winout = 0x04A;
inline constexpr u32 mosaic = 0x04C;
inline constexpr u32 bldcnt = 0x050;
inline constexpr u32 bldalpha = 0x052;
inline constexpr u32 bldy = 0x054;
}  // namespace reg

inline u32 bg_control(const Machine& m, int bg) { return io_get16(m, reg::bg0cnt + 2 * bg); }
inline u32 bg_hofs(const Machine& m, int bg) { return io_get16(m, reg::bg0hofs + 4 * bg) & 0x1FF; }
inline u32 bg_vofs(const Machine& m, int bg) { return io_get16(m, reg::bg0vofs + 4 * bg) & 0x1FF; }

inline u32 vram16(const Machine& m, u32 off) {
  u16 v;
  std::memcpy(&v, m.vram + off, 2);
  return v;
}
// Palette entry `index` (0-255 backgrounds, 256-511 sprites), bit 15 as the game stored it.
inline u16 palette_color(const Machine& m, u32 index) {
  u16 v;
  std::memcpy(&v, m.palette + 2 * index, 2);
  return v;
}

// The margin the current line is drawn with: wide_margin when wide_frame matches it, else 0.
inline int line_margin(const Machine& m) {
  const int margin = m.wide_margin;
  if (margin <= 0 || margin > max_wide_margin) return 0;
  return m.wide_frame.size() == static_cast<size_t>((240 + 2 * margin) * 160) ? margin : 0;
}

// Clears the line buffers and the room view (power-on).
void picture_reset(Machine& m);

// Drawing steps for line y; each fills every column of the line (side columns included).
void draw_text_background(Machine& m, int bg, u32 y, int margin, bool sides_visible);
void draw_affine_background(Machine& m, int bg, int margin);
void draw_bitmap_background(Machine& m, u32 mode, int margin);
void draw_sprites(Machine& m, u32 y, int margin);
void clear_sprites(Machine& m);
// Composes the taking backgrounds (bit n = background n) and the sprites into `out` (W columns).
void compose_line(Machine& m, u32 y, int margin, u32 taking, u16* out);

}  // namespace quillmere
