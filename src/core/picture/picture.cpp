// The picture unit's line drawing: which layers take part, the order of the steps, forced blank,
// the affine reference points' per-line step, and the widescreen margin.
#include "core/picture/picture.h"

#include <algorithm>

#include "core/picture/widescreen.h"
#include "core/units.h"

namespace quillmere {

namespace {

// Backgrounds each display mode can show (bit n = background n). Modes 6 and 7 show none.
constexpr u32 mode_backgrounds[8] = {0xF, 0x7, 0xC, 0x4, 0x4, 0x4, 0x0, 0x0};

s32 signed_param(const Machine& m, u32 off) { return static_cast<s16>(io_get16(m, off)); }

// After each drawn line the internal points move by PB/PD, so every affine line continues the last.
void advance_reference_points(Machine& m) {
  m.affine_ref[0] += signed_param(m, 0x22);
  m.affine_ref[2] += signed_param(m, 0x26);
  m.affine_ref[1] += signed_param(m, 0x32);
  m.affine_ref[3] += signed_param(m, 0x36);
}

}  // namespace

void picture_reset(Machine& m) {
  std::memset(m.bg_line, 0, sizeof m.bg_line);
  std::memset(&m.obj_line, 0, sizeof m.obj_line);
  m.oam_changed = true;
  std::memset(m.obj_line.priority, 4, sizeof m.obj_line.priority);
  clear_room_view(m);
}

void Machine::set_wide_margin(int columns) {
  columns = std::clamp(columns, 0, max_wide_margin);
  if (columns == wide_margin) return;
  wide_margin = columns;
  if (columns != 0) {
    wide_frame.assign(static_cast<size_t>(240 + 2 * columns) * 160, 0);
  } else {
    wide_frame.clear();
    wide_frame.shrink_to_fit();
  }
}

void draw_line(Machine& m, u32 y) {
  if (y >= screen_height) return;
  if (y == 0) detect_rooms(m);
  const int margin = line_margin(m);
  const u32 width = 240 + 2 * margin;
  u16* out = margin ? m.wide_frame.data() + y * width : m.frame_buffer + y * screen_width;
  const u32 dispcnt = io_get16(m, reg::dispcnt);

  if (dispcnt & 0x80) {
    std::fill(out, out + width, static_cast<u16>(0x7FFF));
    advance_reference_points(m);
  } else {
    const u32 mode = dispcnt & 7;
    const u32 taking = (dispcnt >> 8) & mode_backgrounds[mode];
    // Only text backgrounds can continue into the side columns, and only while a room is shown.
    const bool text_sides = margin != 0 && m.room_active && mode <= 1;
    for (int bg = 0; bg < 4; ++bg) {
      if (!(taking & (1u << bg))) continue;
      if (mode == 0 || (mode == 1 && bg < 2)) {
        draw_text_background(m, bg, y, margin, text_sides);
      } else if (mode <= 2) {
        draw_affine_background(m, bg, margin);
      } else {
        draw_bitmap_background(m, mode, margin);
      }
    }
    if (dispcnt & 0x1000) {
      draw_sprites(m, y, margin);
    } else {
      clear_sprites(m);
    }
    advance_reference_points(m);
    compose_line(m, y, margin, taking, out);
  }
  if (margin) std::memcpy(m.frame_buffer + y * screen_width, out + margin, screen_width * sizeof(u16));
}

}  // namespace quillmere
