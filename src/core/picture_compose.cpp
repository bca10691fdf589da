// Composing a line: windows decide which layers and effects each column allows, the two front-most
// layers are found by priority, then alpha blending, brightening or darkening applies.
#include <algorithm>

#include "core/picture.h"

namespace quillmere {

namespace {

constexpr u32 layer_obj = 4;
constexpr u32 layer_backdrop = 5;
constexpr u32 all_allowed = 0x3F;

// Colour channels spread apart (red bits 0-4, blue 10-14, green 21-25) so one multiply scales all
// three without carries running into the next channel.
constexpr u32 spread_mask = 0x1F | (0x1F << 10) | (0x1F << 21);
inline u32 spread(u32 c) { return (c & 0x7C1F) | ((c & 0x03E0) << 16); }
inline u16 gather(u32 s) { return static_cast<u16>((s & 0x7C1F) | ((s >> 16) & 0x03E0)); }

inline u16 alpha_blend(u32 a, u32 b, u32 eva, u32 evb) {
  u32 sum = (spread(a) * eva + spread(b) * evb) >> 4;
  // Each channel is now at most 62; a set bit 5 of a channel means it must saturate at 31.
  const u32 over = sum & ((1u << 5) | (1u << 15) | (1u << 26));
  sum |= over - (over >> 5);
  return gather(sum & spread_mask);
}
inline u16 brighten(u32 c, u32 evy) {
  const u32 s = spread(c);
  return gather(s + ((((spread_mask - s) * evy) >> 4) & spread_mask));
}
inline u16 darken(u32 c, u32 evy) {
  const u32 s = spread(c);
  return gather(s - (((s * evy) >> 4) & spread_mask));
}

// Per-line composing setup: the taking backgrounds sorted by priority, and the effect registers.
struct Composer {
  u8 order[4];           // background numbers, front to back
  u8 order_priority[4];  // their priorities
  int count;
  u32 bldcnt;
  u32 effect;            // BLDCNT bits 6-7
  u32 eva;
  u32 evb;
  u32 evy;
  u16 backdrop;
};

Composer make_composer(const Machine& m, u32 taking) {
  Composer c{};
  for (u32 p = 0; p < 4; ++p) {
    for (int bg = 0; bg < 4; ++bg) {
      if ((taking & (1u << bg)) && (bg_control(m, bg) & 3) == p) {
        c.order[c.count] = static_cast<u8>(bg);
        c.order_priority[c.count] = static_cast<u8>(p);
        ++c.count;
      }
    }
  }
  c.bldcnt = io_get16(m, reg::bldcnt);
  c.effect = (c.bldcnt >> 6) & 3;
  const u32 alpha = io_get16(m, reg::bldalpha);
  c.eva = std::min(alpha & 0x1Fu, 16u);
  c.evb = std::min((alpha >> 8) & 0x1Fu, 16u);
  c.evy = std::min(io_get16(m, reg::bldy) & 0x1Fu, 16u);
  c.backdrop = palette_color(m, 0);
  return c;
}

// Whether position v lies in the span [low, high) of a window, which wraps when high < low.
inline bool in_span(u32 v, u32 low, u32 high) { return high < low ? (v >= low || v < high) : (v >= low && v < high); }

// Fills window_mask for the line: outside, then the object window, window 1 and window 0 on top,
// so the highest-ranked window wins. Side columns take the state of the nearest edge column.
void build_window_mask(Machine& m, u32 y, int margin, u32 dispcnt) {
  const int width = 240 + 2 * margin;
  const u32 winin = io_get16(m, reg::winin);
  const u32 winout = io_get16(m, reg::winout);
  std::memset(m.window_mask, static_cast<int>(winout & all_allowed), static_cast<size_t>(width));
  if (dispcnt & 0x8000) {
    const u8 obj = static_cast<u8>((winout >> 8) & all_allowed);
    for (int i = 0; i < width; ++i) {
      if (m.obj_line.object_window[i]) m.window_mask[i] = obj;
    }
  }
  for (int w = 1; w >= 0; --w) {
    if (!(dispcnt & (0x2000u << w))) continue;
    const u32 h = io_get16(m, w ? reg::win1h : reg::win0h);
    const u32 v = io_get16(m, w ? reg::win1v : reg::win0v);
    if (!in_span(y, v >> 8, std::min(v & 0xFFu, 228u))) continue;
    const u32 x1 = h >> 8;
    const u32 x2 = std::min(h & 0xFFu, 240u);
    const u8 allowed = static_cast<u8>((winin >> (8 * w)) & all_allowed);
    for (int i = 0; i < width; ++i) {
      const u32 g = static_cast<u32>(std::clamp(i - margin, 0, 239));
      if (in_span(g, x1, x2)) m.window_mask[i] = allowed;
    }
  }
}

// The colour of picture column i.
template <bool Windows, bool Effects>
inline u16 compose_pixel(const Machine& m, const Composer& c, int i) {
  const u32 mask = Windows ? m.window_mask[i] : all_allowed;
  const u32 sprite_priority = (mask & 0x10) ? m.obj_line.priority[i] : 4;
  bool sprite_pending = sprite_priority < 4;
  constexpr int wanted = Effects ? 2 : 1;
  u32 layer[2] = {layer_backdrop, layer_backdrop};
  u16 color[2] = {c.backdrop, c.backdrop};
  int found = 0;
  for (int k = 0; k < c.count && found < wanted; ++k) {
    if (sprite_pending && sprite_priority <= c.order_priority[k]) {
      sprite_pending = false;
      layer[found] = layer_obj;
      color[found] = m.obj_line.color[i];
      if (++found == wanted) break;
    }
    const u32 bg = c.order[k];
    if ((mask & (1u << bg)) && m.bg_line[bg].opaque[i]) {
      layer[found] = bg;
      color[found] = m.bg_line[bg].color[i];
      ++found;
    }
  }
  if (sprite_pending && found < wanted) {
    layer[found] = layer_obj;
    color[found] = m.obj_line.color[i];
  }
  if (!Effects || !(mask & 0x20)) return color[0];

  const bool second_target = (c.bldcnt >> (8 + layer[1])) & 1;
  if (layer[0] == layer_obj && m.obj_line.semi_transparent[i] && second_target) {
    return alpha_blend(color[0], color[1], c.eva, c.evb);
  }
  if (!((c.bldcnt >> layer[0]) & 1)) return color[0];
  switch (c.effect) {
    case 1: return second_target ? alpha_blend(color[0], color[1], c.eva, c.evb) : color[0];
    case 2: return brighten(color[0], c.evy);
    case 3: return darken(color[0], c.evy);
    default: return color[0];
  }
}

// Side column i: black when no room is shown or past the edge of the primary layer's room.
template <bool Windows, bool Effects>
u16 compose_side(const Machine& m, const Composer& c, u32 y, int margin, int i) {
  if (!m.room_active) return 0;
  if (m.primary_layer >= 0) {
    const int p = m.primary_layer;
    const RoomView& v = m.room_view[p];
    const s32 rx = static_cast<s32>(bg_hofs(m, p)) + v.offset_x + (i - margin);
    const s32 ry = static_cast<s32>(bg_vofs(m, p)) + v.offset_y + static_cast<s32>(y);
    if (rx < 0 || ry < 0 || rx >= v.width_tiles * 8 || ry >= v.height_tiles * 8) return 0;
  }
  return compose_pixel<Windows, Effects>(m, c, i);
}

template <bool Windows, bool Effects>
void compose_columns(const Machine& m, const Composer& c, u32 y, int margin, u16* out) {
  for (int i = margin; i < margin + 240; ++i) out[i] = compose_pixel<Windows, Effects>(m, c, i);
  if (margin == 0) return;
  for (int i = 0; i < margin; ++i) out[i] = compose_side<Windows, Effects>(m, c, y, margin, i);
  for (int i = margin + 240; i < 240 + 2 * margin; ++i) out[i] = compose_side<Windows, Effects>(m, c, y, margin, i);
}

}  // namespace

void compose_line(Machine& m, u32 y, int margin, u32 taking, u16* out) {
  const Composer c = make_composer(m, taking);
  const u32 dispcnt = io_get16(m, reg::dispcnt);
  const bool windows = (dispcnt & 0xE000) != 0;
  if (windows) build_window_mask(m, y, margin, dispcnt);
  const size_t width = static_cast<size_t>(240 + 2 * margin);
  // Blending needs the second layer only when some pixel can blend.
  const bool effects = c.effect != 0 || std::memchr(m.obj_line.semi_transparent, 1, width) != nullptr;
  if (windows) {
    effects ? compose_columns<true, true>(m, c, y, margin, out) : compose_columns<true, false>(m, c, y, margin, out);
  } else {
    effects ? compose_columns<false, true>(m, c, y, margin, out) : compose_columns<false, false>(m, c, y, margin, out);
  }
}

}  // namespace quillmere
