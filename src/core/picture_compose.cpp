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

// Layers are ranked per line into slots, front to back: for each priority the sprite slot, then the
// backgrounds of that priority by number. Bit s of a column's slot mask says slot s has a pixel there;
// slots 8 and 9 are the backdrop, so the two lowest set bits always name the first and second layer.
constexpr u32 backdrop_slots = 0x300;
constexpr u32 effects_allowed = 0x400;

struct Composer {
  const u8* pixels[6];         // backgrounds 0-3, sprites, backdrop (an empty line: palette entry 0)
  u32 palette_base[6];
  u8 slot_layer[10];
  u8 bg_slot_bit[4];
  u8 opaque_mask[4];           // 0x0F for 16-colour text backgrounds, else 0xFF
  u32 sprite_slot_bit[5];      // by sprite priority; priority 4 (no sprite) has none
  int direct_layer;            // background 2 in modes 3 and 5, else -1
  u32 bldcnt;
  u32 effect;                  // BLDCNT bits 6-7
  u32 eva;
  u32 evb;
  u32 evy;
};

const LayerLine empty_line{};

Composer make_composer(const Machine& m, u32 taking) {
  Composer c{};
  const u32 mode = io_get16(m, reg::dispcnt) & 7;
  for (int bg = 0; bg < 4; ++bg) {
    c.pixels[bg] = m.bg_line[bg].pixel;
    const bool text = mode == 0 || (mode == 1 && bg < 2);
    c.opaque_mask[bg] = (text && !(bg_control(m, bg) & 0x80)) ? 0x0F : 0xFF;
  }
  c.pixels[layer_obj] = m.obj_line.pixel;
  c.pixels[layer_backdrop] = empty_line.pixel;
  c.palette_base[layer_obj] = 256;
  u32 slot = 0;
  for (u32 p = 0; p < 4; ++p) {
    c.sprite_slot_bit[p] = 1u << slot;
    c.slot_layer[slot++] = layer_obj;
    for (int bg = 0; bg < 4; ++bg) {
      if ((taking & (1u << bg)) && (bg_control(m, bg) & 3) == p) {
        c.bg_slot_bit[bg] = static_cast<u8>(1u << slot);
        c.slot_layer[slot++] = static_cast<u8>(bg);
      }
    }
  }
  c.slot_layer[8] = layer_backdrop;
  c.slot_layer[9] = layer_backdrop;
  c.direct_layer = (mode == 3 || mode == 5) ? 2 : -1;
  c.bldcnt = io_get16(m, reg::bldcnt);
  c.effect = (c.bldcnt >> 6) & 3;
  const u32 alpha = io_get16(m, reg::bldalpha);
  c.eva = std::min(alpha & 0x1Fu, 16u);
  c.evb = std::min((alpha >> 8) & 0x1Fu, 16u);
  c.evy = std::min(io_get16(m, reg::bldy) & 0x1Fu, 16u);
  return c;
}

// A window's layer bits (0-3 backgrounds, 4 sprites, 5 effects) as slot bits plus the backdrop and
// effect bits, the form the composer tests.
u32 window_slots(const Composer& c, u32 w) {
  u32 bits = backdrop_slots | ((w & 0x20) ? effects_allowed : 0);
  for (int bg = 0; bg < 4; ++bg) {
    if (w & (1u << bg)) bits |= c.bg_slot_bit[bg];
  }
  if (w & 0x10) bits |= c.sprite_slot_bit[0] | c.sprite_slot_bit[1] | c.sprite_slot_bit[2] | c.sprite_slot_bit[3];
  return bits;
}

inline u16 layer_color(const Machine& m, const Composer& c, u32 layer, int i) {
  if (static_cast<int>(layer) == c.direct_layer) return m.bitmap_color[i];
  return palette_color(m, c.palette_base[layer] + c.pixels[layer][i]);
}

// Whether position v lies in the span [low, high) of a window, which wraps when high < low.
inline bool in_span(u32 v, u32 low, u32 high) { return high < low ? (v >= low || v < high) : (v >= low && v < high); }

// Fills the window slots of the line: outside, then the object window, window 1 and window 0 on top,
// so the highest-ranked window wins. Side columns take the state of the nearest edge column.
void build_windows(const Machine& m, const Composer& c, u32 y, int margin, u32 dispcnt, u16* allowed) {
  const int width = 240 + 2 * margin;
  const u32 winin = io_get16(m, reg::winin);
  const u32 winout = io_get16(m, reg::winout);
  const u16 outside = static_cast<u16>(window_slots(c, winout & all_allowed));
  std::fill(allowed, allowed + width, outside);
  if (dispcnt & 0x8000) {
    const u16 obj = static_cast<u16>(window_slots(c, (winout >> 8) & all_allowed));
    for (int i = 0; i < width; ++i) {
      if (m.obj_line.object_window[i]) allowed[i] = obj;
    }
  }
  for (int w = 1; w >= 0; --w) {
    if (!(dispcnt & (0x2000u << w))) continue;
    const u32 h = io_get16(m, w ? reg::win1h : reg::win0h);
    const u32 v = io_get16(m, w ? reg::win1v : reg::win0v);
    if (!in_span(y, v >> 8, std::min(v & 0xFFu, 228u))) continue;
    const u32 x1 = h >> 8;
    const u32 x2 = std::min(h & 0xFFu, 240u);
    const u16 inside = static_cast<u16>(window_slots(c, (winin >> (8 * w)) & all_allowed));
    // GBA columns [from, to) of the span, widened into the side columns at the edges.
    auto fill = [&](u32 from, u32 to) {
      if (from >= to) return;
      const int begin = from == 0 ? 0 : margin + static_cast<int>(from);
      const int end = to >= 240 ? width : margin + static_cast<int>(to);
      std::fill(allowed + begin, allowed + end, inside);
    };
    if (x2 < x1) {
      fill(0, x2);
      fill(x1, 240);
    } else {
      fill(x1, x2);
    }
  }
}

// The colour of picture column i; `slots` holds the backgrounds' slot bits of that column.
template <bool Effects>
inline u16 compose_pixel(const Machine& m, const Composer& c, u32 slots, u32 allowed, int i) {
  slots = (slots | c.sprite_slot_bit[m.obj_line.priority[i]] | backdrop_slots) & allowed;
  const u32 first = c.slot_layer[__builtin_ctz(slots)];
  const u16 color = layer_color(m, c, first, i);
  if (!Effects || !(allowed & effects_allowed)) return color;

  auto second_layer = [&] { return c.slot_layer[__builtin_ctz(slots & (slots - 1))]; };
  if (first == layer_obj && m.obj_line.semi_transparent[i]) {
    const u32 second = second_layer();
    if ((c.bldcnt >> (8 + second)) & 1) return alpha_blend(color, layer_color(m, c, second, i), c.eva, c.evb);
  }
  if (!((c.bldcnt >> first) & 1)) return color;
  switch (c.effect) {
    case 1: {
      const u32 second = second_layer();
      if (!((c.bldcnt >> (8 + second)) & 1)) return color;
      return alpha_blend(color, layer_color(m, c, second, i), c.eva, c.evb);
    }
    case 2: return brighten(color, c.evy);
    case 3: return darken(color, c.evy);
    default: return color;
  }
}

// Side column i: black when no room is shown or past the edge of the primary layer's room.
template <bool Effects>
u16 compose_side(const Machine& m, const Composer& c, u32 slots, u32 allowed, u32 y, int margin, int i) {
  if (!m.room_active) return 0;
  if (m.primary_layer >= 0) {
    const int p = m.primary_layer;
    const RoomView& v = m.room_view[p];
    const s32 rx = static_cast<s32>(bg_hofs(m, p)) + v.offset_x + (i - margin);
    const s32 ry = static_cast<s32>(bg_vofs(m, p)) + v.offset_y + static_cast<s32>(y);
    if (rx < 0 || ry < 0 || rx >= v.width_tiles * 8 || ry >= v.height_tiles * 8) return 0;
  }
  return compose_pixel<Effects>(m, c, slots, allowed, i);
}

template <bool Effects>
void compose_columns(const Machine& m, const Composer& c, const u8* slots, const u16* allowed, u32 y, int margin,
                     u16* out) {
  for (int i = margin; i < margin + 240; ++i) out[i] = compose_pixel<Effects>(m, c, slots[i], allowed[i], i);
  if (margin == 0) return;
  for (int i = 0; i < margin; ++i) out[i] = compose_side<Effects>(m, c, slots[i], allowed[i], y, margin, i);
  for (int i = margin + 240; i < 240 + 2 * margin; ++i) {
    out[i] = compose_side<Effects>(m, c, slots[i], allowed[i], y, margin, i);
  }
}

}  // namespace

void compose_line(Machine& m, u32 y, int margin, u32 taking, u16* out) {
  const Composer c = make_composer(m, taking);
  const u32 dispcnt = io_get16(m, reg::dispcnt);
  const int width = 240 + 2 * margin;
  alignas(16) u16 allowed[max_line_width];
  if (dispcnt & 0xE000) {
    build_windows(m, c, y, margin, dispcnt, allowed);
  } else {
    std::fill(allowed, allowed + width, static_cast<u16>(backdrop_slots | effects_allowed | 0xFF));
  }
  // Which backgrounds have a pixel in each column, as slot bits; a simple pass per background.
  alignas(16) u8 slots[max_line_width] = {};
  for (int bg = 0; bg < 4; ++bg) {
    if (!(taking & (1u << bg))) continue;
    const u8 bit = c.bg_slot_bit[bg];
    const u8 mask = c.opaque_mask[bg];
    const u8* pixel = m.bg_line[bg].pixel;
    for (int i = 0; i < width; ++i) slots[i] |= (pixel[i] & mask) ? bit : 0;
  }
  // Blending needs the second layer only when some pixel can blend.
  const bool effects =
      c.effect != 0 || std::memchr(m.obj_line.semi_transparent, 1, static_cast<size_t>(width)) != nullptr;
  if (effects) {
    compose_columns<true>(m, c, slots, allowed, y, margin, out);
  } else {
    compose_columns<false>(m, c, slots, allowed, y, margin, out);
  }
}

}  // namespace quillmere
