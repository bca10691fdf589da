// Composing a line: windows decide which layers and effects each column allows, the two front-most
// layers are found by priority, then alpha blending, brightening or darkening applies.
//
// The work is split so that most of it runs thirty-two columns at a time on vector types: one pass finds,
// for every column, the front-most layer (and the one behind it where effects can apply) and its
// palette entry; then one loop only looks colours up, and a last one blends the columns marked for it.
#include <algorithm>
#include <cstddef>

#include "core/picture/picture.h"
#include "core/picture/picture_lanes.h"

#ifdef QM_X86_LINE_STEPS
#include <immintrin.h>
#define QM_PALETTE_GATHER 1
#endif

namespace quillmere {

namespace {

#ifdef QM_PALETTE_GATHER
// Sixteen colours per step with AVX2's gathers. Each gather reads the 32 bits at palette + 2 x entry:
// for entry 511 that is two bytes past the palette, which lie inside the Machine (VRAM follows it);
// only the low 16 bits are kept.
static_assert(offsetof(Machine, vram) == offsetof(Machine, palette) + palette_size,
              "the palette gather's last read runs two bytes into the memory that follows the palette");
__attribute__((target("avx2"))) void palette_colors_avx2(const u8* palette, const u16* entries, u16* out, int count) {
  const __m256i entry_mask = _mm256_set1_epi32(0x1FF);
  const __m256i low_half = _mm256_set1_epi32(0xFFFF);
  const int* base = reinterpret_cast<const int*>(palette);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i e0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i));
    const __m128i e1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i + 8));
    const __m256i i0 = _mm256_and_si256(_mm256_cvtepu16_epi32(e0), entry_mask);
    const __m256i i1 = _mm256_and_si256(_mm256_cvtepu16_epi32(e1), entry_mask);
    const __m256i c0 = _mm256_and_si256(_mm256_i32gather_epi32(base, i0, 2), low_half);
    const __m256i c1 = _mm256_and_si256(_mm256_i32gather_epi32(base, i1, 2), low_half);
    // packus works per 128-bit half: the quarters come out as c0 low, c1 low, c0 high, c1 high.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(c0, c1), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  for (; i < count; ++i) std::memcpy(out + i, palette + 2 * (entries[i] & 0x1FF), 2);
}
#endif

// The palette colours of `count` palette entries (0-511; bits above are ignored).
void palette_colors(const u8* palette, const u16* entries, u16* out, int count) {
#ifdef QM_PALETTE_GATHER
  if (__builtin_cpu_supports("avx2")) {
    palette_colors_avx2(palette, entries, out, count);
    return;
  }
#endif
#pragma GCC unroll 8
  for (int i = 0; i < count; ++i) std::memcpy(out + i, palette + 2 * (entries[i] & 0x1FF), 2);
}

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
// backgrounds of that priority by number. That is at most 4 + 4 slots, so a column's layers fit one
// byte: bit s says slot s has a visible pixel there. Its lowest set bit is the front-most layer, the
// next one the layer behind; no bit left means the backdrop.
struct Composer {
  // The backgrounds that take part, in any order (each shows through its own slot bit): the column
  // passes look at these alone, so a line of two backgrounds does half the work of one of four.
  int layer_count;
  const u8* layer_pixels[4];
  u8 layer_opaque[4];  // 0x0F for 16-colour text backgrounds (bank above), else 0xFF
  u8 layer_bit[4];
  bool sprite_pixels;  // some column of the line has a sprite pixel; without one the sprite passes are skipped
  u8 bg_bit[4];        // slot bit of each background, 0 when it does not take part
  u8 sprite_bit[4];    // slot bit of the sprites of each priority
  u8 sprite_bits;
  u8 first_targets;  // slot bits of the layers BLDCNT names as first and second targets
  u8 second_targets;
  bool backdrop_first;
  bool backdrop_second;
  u8 direct_bit;  // slot bit of background 2 in the direct-colour modes 3 and 5, else 0
  u32 effect;     // BLDCNT bits 6-7
  u32 eva;
  u32 evb;
  u32 evy;
};

// Whether any of the line's `width` columns holds a sprite pixel (priority 4 marks none).
bool any_sprite_pixel(const Machine& m, int width) {
  const Bytes32 none = splat32(4);
  for (int i = 0; i < width; i += 32) {
    if (any_set(~equal(load32(m.obj_line.priority + std::min(i, width - 32)), none))) return true;
  }
  return false;
}

Composer make_composer(const Machine& m, u32 taking, int width) {
  Composer c{};
  const u32 mode = io_get16(m, reg::dispcnt) & 7;
  const u32 bldcnt = io_get16(m, reg::bldcnt);
  u32 slot = 0;
  for (u32 p = 0; p < 4; ++p) {
    c.sprite_bit[p] = static_cast<u8>(1u << slot++);
    for (int bg = 0; bg < 4; ++bg) {
      if ((taking & (1u << bg)) && (bg_control(m, bg) & 3) == p) c.bg_bit[bg] = static_cast<u8>(1u << slot++);
    }
  }
  c.sprite_bits = c.sprite_bit[0] | c.sprite_bit[1] | c.sprite_bit[2] | c.sprite_bit[3];
  c.sprite_pixels = any_sprite_pixel(m, width);
  for (int bg = 0; bg < 4; ++bg) {
    if (c.bg_bit[bg] != 0) {
      const bool text = mode == 0 || (mode == 1 && bg < 2);
      const int k = c.layer_count++;
      c.layer_pixels[k] = m.bg_line[bg].pixel;
      c.layer_opaque[k] = (text && !(bg_control(m, bg) & 0x80)) ? 0x0F : 0xFF;
      c.layer_bit[k] = c.bg_bit[bg];
    }
    if (bldcnt & (1u << bg)) c.first_targets |= c.bg_bit[bg];
    if (bldcnt & (0x100u << bg)) c.second_targets |= c.bg_bit[bg];
  }
  if (bldcnt & 0x10) c.first_targets |= c.sprite_bits;
  if (bldcnt & 0x1000) c.second_targets |= c.sprite_bits;
  c.backdrop_first = (bldcnt & 0x20) != 0;
  c.backdrop_second = (bldcnt & 0x2000) != 0;
  c.direct_bit = (mode == 3 || mode == 5) ? c.bg_bit[2] : 0;
  c.effect = (bldcnt >> 6) & 3;
  const u32 alpha = io_get16(m, reg::bldalpha);
  c.eva = std::min(alpha & 0x1Fu, 16u);
  c.evb = std::min((alpha >> 8) & 0x1Fu, 16u);
  c.evy = std::min(io_get16(m, reg::bldy) & 0x1Fu, 16u);
  return c;
}

// A window's layer bits (0-3 backgrounds, 4 sprites) as slot bits.
u8 window_slots(const Composer& c, u32 w) {
  u32 bits = (w & 0x10) ? c.sprite_bits : 0;
  for (int bg = 0; bg < 4; ++bg) {
    if (w & (1u << bg)) bits |= c.bg_bit[bg];
  }
  return static_cast<u8>(bits);
}
inline u8 window_effects(u32 w) { return (w & 0x20) ? 0xFF : 0; }

// Whether position v lies in the span [low, high) of a window, which wraps when high < low.
inline bool in_span(u32 v, u32 low, u32 high) { return high < low ? (v >= low || v < high) : (v >= low && v < high); }

// What each column allows: the slots it may show and whether effects apply (0xFF) or not (0).
struct Allowed {
  alignas(16) u8 slots[max_line_width];
  alignas(16) u8 effects[max_line_width];
};

// Fills the window state of the line: outside, then the object window, window 1 and window 0 on top,
// so the highest-ranked window wins. Side columns take the state of the nearest edge column.
void build_windows(const Machine& m, const Composer& c, u32 y, int margin, u32 dispcnt, Allowed& a) {
  const int width = 240 + 2 * margin;
  const u32 winin = io_get16(m, reg::winin);
  const u32 winout = io_get16(m, reg::winout);
  std::fill(a.slots, a.slots + width, window_slots(c, winout & all_allowed));
  std::fill(a.effects, a.effects + width, window_effects(winout & all_allowed));
  if (dispcnt & 0x8000) {
    const u8 obj = window_slots(c, (winout >> 8) & all_allowed);
    const u8 obj_effects = window_effects((winout >> 8) & all_allowed);
    const u8* inside = m.obj_line.object_window;
    for (int i = 0; i < width; ++i) {
      a.slots[i] = inside[i] ? obj : a.slots[i];
      a.effects[i] = inside[i] ? obj_effects : a.effects[i];
    }
  }
  for (int w = 1; w >= 0; --w) {
    if (!(dispcnt & (0x2000u << w))) continue;
    const u32 h = io_get16(m, w ? reg::win1h : reg::win0h);
    const u32 v = io_get16(m, w ? reg::win1v : reg::win0v);
    if (!in_span(y, v >> 8, std::min(v & 0xFFu, 228u))) continue;
    const u32 x1 = h >> 8;
    const u32 x2 = std::min(h & 0xFFu, 240u);
    const u32 bits = (winin >> (8 * w)) & all_allowed;
    // GBA columns [from, to) of the span, widened into the side columns at the edges.
    auto fill = [&](u32 from, u32 to) {
      if (from >= to) return;
      const int begin = from == 0 ? 0 : margin + static_cast<int>(from);
      const int end = to >= 240 ? width : margin + static_cast<int>(to);
      std::fill(a.slots + begin, a.slots + end, window_slots(c, bits));
      std::fill(a.effects + begin, a.effects + end, window_effects(bits));
    };
    if (x2 < x1) {
      fill(0, x2);
      fill(x1, 240);
    } else {
      fill(x1, x2);
    }
  }
}

// Thirty-two columns per step.
using Cols = Bytes32;
constexpr int step = 32;

// Little-endian 16-bit values from a low and a high byte per lane, lanes interleaved in order.
inline void store_words(u16* out, Cols low, Cols high) {
  const Cols first = __builtin_shufflevector(low, high, 0, 32, 1, 33, 2, 34, 3, 35, 4, 36, 5, 37, 6, 38, 7, 39, 8, 40,
                                             9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47);
  const Cols second = __builtin_shufflevector(low, high, 16, 48, 17, 49, 18, 50, 19, 51, 20, 52, 21, 53, 22, 54, 23, 55,
                                              24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63);
  store32(out, first);
  store32(out + 16, second);
}

// Per column: the palette entry of the front-most layer (sprites from 256; 0x200 marks a direct
// colour waiting in bitmap_color), and with effects what to do there. `second`, the entry of the layer
// behind, is filled only in the groups of thirty-two columns where some column blends; `blend` is 0 in
// the groups where no effect is allowed.
enum Blend : u8 { blend_none = 0, blend_alpha = 1, blend_fade = 2 };
struct Picked {
  alignas(16) u16 first[max_line_width];
  alignas(16) u16 second[max_line_width];
  alignas(16) u8 blend[max_line_width];
};

// The line's per-layer constants as vectors.
struct Lanes {
  Cols opaque[4];
  Cols bg_bit[4];
  Cols sprite_bit[4];
  Cols sprite_bits;
  Cols direct_bit;
  Cols first_targets;
  Cols second_targets;
  Cols backdrop_first;
  Cols backdrop_second;
};

Lanes make_lanes(const Composer& c) {
  Lanes l;
  for (int k = 0; k < 4; ++k) {
    l.opaque[k] = splat32(c.layer_opaque[k]);
    l.bg_bit[k] = splat32(c.layer_bit[k]);
    l.sprite_bit[k] = splat32(c.sprite_bit[k]);
  }
  l.sprite_bits = splat32(c.sprite_bits);
  l.direct_bit = splat32(c.direct_bit);
  l.first_targets = splat32(c.first_targets);
  l.second_targets = splat32(c.second_targets);
  l.backdrop_first = splat32(c.backdrop_first ? 0xFF : 0);
  l.backdrop_second = splat32(c.backdrop_second ? 0xFF : 0);
  return l;
}

// Palette entries (as 16-bit values) of the layers whose slot bit is `bit` in each lane; bit 0 is
// the backdrop, entry 0. `bg` holds the pixels of the c.layer_count backgrounds that take part.
template <bool Direct, int Layers>
inline void entries_of(const Lanes& l, const Cols* bg, Cols obj, Cols bit, u16* out) {
  const Cols sprite = nonzero(bit & l.sprite_bits);
  Cols pixel = obj & sprite;
  for (int k = 0; k < Layers; ++k) pixel |= bg[k] & equal(bit, l.bg_bit[k]);
  Cols high = sprite & 1;
  if constexpr (Direct) high |= nonzero(bit & l.direct_bit) & 2;
  store_words(out, pixel, high);
}

// Layers: how many backgrounds take part; Sprites: whether the line has a sprite pixel. Both known
// at compile time, so that the passes keep every vector in a register.
template <bool Effects, bool Direct, int Layers, bool Sprites>
void pick_columns(const Machine& m, const Composer& c, const Lanes& l, const Allowed& a, int i, Picked& out) {
  Cols bg[Layers > 0 ? Layers : 1];
  Cols slots{};
  for (int k = 0; k < Layers; ++k) {
    bg[k] = load32(c.layer_pixels[k] + i);
    slots |= nonzero(bg[k] & l.opaque[k]) & l.bg_bit[k];
  }
  Cols obj{};
  if constexpr (Sprites) {
    const Cols priority = load32(m.obj_line.priority + i);  // 4: no sprite pixel
    for (int q = 0; q < 4; ++q) slots |= equal(priority, splat32(static_cast<u8>(q))) & l.sprite_bit[q];
    obj = load32(m.obj_line.pixel + i);
  }
  slots &= load32(a.slots + i);
  const Cols front = slots & -slots;
  entries_of<Direct, Layers>(l, bg, obj, front, out.first + i);
  if constexpr (Effects) {
    const Cols effects = load32(a.effects + i);
    if (!any_set(effects)) {  // windows keep effects out of all thirty-two columns
      store32(out.blend + i, Cols{});
      return;
    }
    const Cols rest = slots & (slots - 1);
    const Cols behind = rest & -rest;
    const Cols front_first = nonzero(front & l.first_targets) | (equal(front, Cols{}) & l.backdrop_first);
    const Cols behind_second = nonzero(behind & l.second_targets) | (equal(behind, Cols{}) & l.backdrop_second);
    // A semi-transparent sprite blends with a second target whatever the effect; otherwise a first
    // target blends (only over a second target), brightens or darkens as BLDCNT says.
    const Cols semi_front = nonzero(front & l.sprite_bits) & nonzero(load32(m.obj_line.semi_transparent + i));
    const Cols alpha_effect = splat32(c.effect == 1 ? 0xFF : 0);
    const Cols fade_effect = splat32(c.effect >= 2 ? 0xFF : 0);
    const Cols alpha = behind_second & (semi_front | (front_first & alpha_effect));
    const Cols fade = front_first & fade_effect & ~alpha;
    const Cols blend = effects & ((alpha & splat32(blend_alpha)) | (fade & splat32(blend_fade)));
    store32(out.blend + i, blend);
    if (any_set(blend & splat32(blend_alpha))) entries_of<Direct, Layers>(l, bg, obj, behind, out.second + i);
  }
}

// Every column of the line, sixteen at a time; the last step overlaps the one before when the
// width is not a multiple of 16 (recomputing a column gives the same result).
template <bool Effects, bool Direct, int Layers, bool Sprites>
void pick_layers_of(const Machine& m, const Composer& c, const Allowed& a, int width, Picked& out) {
  const Lanes l = make_lanes(c);
  for (int i = 0; i < width; i += step) {
    pick_columns<Effects, Direct, Layers, Sprites>(m, c, l, a, std::min(i, width - step), out);
  }
}

template <bool Effects, bool Direct, bool Sprites>
void pick_layers_with(const Machine& m, const Composer& c, const Allowed& a, int width, Picked& out) {
  switch (c.layer_count) {
    case 0: pick_layers_of<Effects, Direct, 0, Sprites>(m, c, a, width, out); break;
    case 1: pick_layers_of<Effects, Direct, 1, Sprites>(m, c, a, width, out); break;
    case 2: pick_layers_of<Effects, Direct, 2, Sprites>(m, c, a, width, out); break;
    case 3: pick_layers_of<Effects, Direct, 3, Sprites>(m, c, a, width, out); break;
    default: pick_layers_of<Effects, Direct, 4, Sprites>(m, c, a, width, out); break;
  }
}

template <bool Effects, bool Direct>
void pick_layers(const Machine& m, const Composer& c, const Allowed& a, int width, Picked& out) {
  if (c.sprite_pixels) {
    pick_layers_with<Effects, Direct, true>(m, c, a, width, out);
  } else {
    pick_layers_with<Effects, Direct, false>(m, c, a, width, out);
  }
}

template <bool Direct>
inline u16 color_at(const Machine& m, u32 entry, int i) {
  if (Direct && (entry & 0x200)) return m.bitmap_color[i];
  return palette_color(m, entry);
}

template <bool Direct>
void paint(const Machine& m, const Picked& p, int width, u16* out) {
#pragma GCC unroll 8
  for (int i = 0; i < width; ++i) out[i] = color_at<Direct>(m, p.first[i], i);
}

template <bool Direct>
inline void apply_effect(const Machine& m, const Composer& c, const Picked& p, int i, u16* out) {
  if (p.blend[i] == blend_alpha) {
    out[i] = alpha_blend(out[i], color_at<Direct>(m, p.second[i], i), c.eva, c.evb);
  } else {
    out[i] = c.effect == 2 ? brighten(out[i], c.evy) : darken(out[i], c.evy);
  }
}

// Blending touches only the columns marked for it, found eight at a time: each set byte of a
// group's marks is one column to blend or fade.
template <bool Direct>
void apply_effects(const Machine& m, const Composer& c, const Picked& p, int width, u16* out) {
  int i0 = 0;
  for (; i0 + 8 <= width; i0 += 8) {
    u64 marks;
    std::memcpy(&marks, p.blend + i0, 8);
    while (marks) {
      const int k = __builtin_ctzll(marks) / 8;
      apply_effect<Direct>(m, c, p, i0 + k, out);
      marks &= ~(0xFFull << (8 * k));
    }
  }
  for (int i = i0; i < width; ++i) {
    if (p.blend[i]) apply_effect<Direct>(m, c, p, i, out);
  }
}

// Sixteen colours, one per 16-bit lane, and the effects on them channel by channel; bit 15 of the
// result is 0, as in the one-column forms above.
using Colors = u16 __attribute__((vector_size(32)));

inline Colors channel(Colors c, int shift) { return (c >> shift) & 31; }
inline Colors at_most_31(Colors v) {
  const Colors over = reinterpret_cast<Colors>(v > 31);
  return (v & ~over) | (over & 31);
}
inline Colors alpha_blend(Colors a, Colors b, u16 eva, u16 evb) {
  Colors out{};
  for (int shift = 0; shift <= 10; shift += 5) {
    out |= at_most_31((channel(a, shift) * eva + channel(b, shift) * evb) >> 4) << shift;
  }
  return out;
}
inline Colors brighten(Colors c, u16 evy) {
  Colors out{};
  for (int shift = 0; shift <= 10; shift += 5) {
    const Colors v = channel(c, shift);
    out |= (v + (((31 - v) * evy) >> 4)) << shift;
  }
  return out;
}
inline Colors darken(Colors c, u16 evy) {
  Colors out{};
  for (int shift = 0; shift <= 10; shift += 5) {
    const Colors v = channel(c, shift);
    out |= (v - ((v * evy) >> 4)) << shift;
  }
  return out;
}

// The marked columns' effects, sixteen columns at a time, over the painted colours in `out`;
// `behind` holds the colours of the layers behind wherever a column blends.
void apply_effects_by_sixteen(const Composer& c, const Picked& p, const u16* behind, int width, u16* out) {
  const u16 eva = static_cast<u16>(c.eva);
  const u16 evb = static_cast<u16>(c.evb);
  const u16 evy = static_cast<u16>(c.evy);
  int i = 0;
  for (; i + 16 <= width; i += 16) {
    const Bytes marks = load16(p.blend + i);
    if (!any_set(marks)) continue;
    const Colors mark = __builtin_convertvector(marks, Colors);
    const Colors alpha = reinterpret_cast<Colors>(mark == static_cast<u16>(blend_alpha));
    const Colors fade = reinterpret_cast<Colors>(mark == static_cast<u16>(blend_fade));
    Colors first;
    std::memcpy(&first, out + i, sizeof first);
    Colors result = first & ~(alpha | fade);
    if (any_set(reinterpret_cast<Bytes32>(alpha))) {
      Colors second;
      std::memcpy(&second, behind + i, sizeof second);
      result |= alpha_blend(first, second, eva, evb) & alpha;
    }
    if (c.effect >= 2) result |= (c.effect == 2 ? brighten(first, evy) : darken(first, evy)) & fade;
    std::memcpy(out + i, &result, sizeof result);
  }
  for (; i < width; ++i) {
    if (p.blend[i] == blend_alpha) {
      out[i] = alpha_blend(out[i], behind[i], c.eva, c.evb);
    } else if (p.blend[i] == blend_fade) {
      out[i] = c.effect == 2 ? brighten(out[i], c.evy) : darken(out[i], c.evy);
    }
  }
}

template <bool Direct>
void compose_columns(const Machine& m, const Composer& c, const Allowed& allowed, bool effects, int width,
                     Picked& picked, u16* out) {
  if (Direct) {  // direct colours come from bitmap_color: one column at a time
    if (effects) {
      pick_layers<true, Direct>(m, c, allowed, width, picked);
      paint<Direct>(m, picked, width, out);
      apply_effects<Direct>(m, c, picked, width, out);
    } else {
      pick_layers<false, Direct>(m, c, allowed, width, picked);
      paint<Direct>(m, picked, width, out);
    }
    return;
  }
  if (!effects) {
    pick_layers<false, Direct>(m, c, allowed, width, picked);
    palette_colors(m.palette, picked.first, out, width);
    return;
  }
  // Groups without a blending column leave their entries behind unset: zero keeps the lookup defined.
  std::memset(picked.second, 0, sizeof(u16) * static_cast<size_t>(width));
  pick_layers<true, Direct>(m, c, allowed, width, picked);
  palette_colors(m.palette, picked.first, out, width);
  alignas(32) u16 behind[max_line_width];
  palette_colors(m.palette, picked.second, behind, width);
  apply_effects_by_sixteen(c, picked, behind, width, out);
}

// Side columns show black when no room is shown, and past the edge of the primary layer's room.
void black_sides(const Machine& m, u32 y, int margin, u16* out) {
  const int width = 240 + 2 * margin;
  if (!m.room_active) {
    std::fill(out, out + margin, u16{0});
    std::fill(out + margin + 240, out + width, u16{0});
    return;
  }
  if (m.primary_layer < 0) return;
  const int p = m.primary_layer;
  const RoomView& v = m.room_view[p];
  const s32 rx0 = static_cast<s32>(bg_hofs(m, p)) + v.offset_x - margin;  // room column of picture column 0
  const s32 ry = static_cast<s32>(bg_vofs(m, p)) + v.offset_y + static_cast<s32>(y);
  const bool row_inside = ry >= 0 && ry < v.height_tiles * 8;
  auto clip = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      const s32 rx = rx0 + i;
      if (!row_inside || rx < 0 || rx >= v.width_tiles * 8) out[i] = 0;
    }
  };
  clip(0, margin);
  clip(margin + 240, width);
}

}  // namespace

QM_LINE_STEP void compose_line(Machine& m, u32 y, int margin, u32 taking, u16* out) {
  const int width = 240 + 2 * margin;
  const Composer c = make_composer(m, taking, width);
  const u32 dispcnt = io_get16(m, reg::dispcnt);
  Allowed allowed;
  if (dispcnt & 0xE000) {
    build_windows(m, c, y, margin, dispcnt, allowed);
  } else {
    std::memset(allowed.slots, 0xFF, static_cast<size_t>(width));
    std::memset(allowed.effects, 0xFF, static_cast<size_t>(width));
  }
  // The layer behind the front one matters only when some column can blend or fade.
  const bool effects =
      (c.effect != 0 || std::memchr(m.obj_line.semi_transparent, 1, static_cast<size_t>(width)) != nullptr) &&
      std::memchr(allowed.effects, 0xFF, static_cast<size_t>(width)) != nullptr;
  Picked picked;
  if (c.direct_bit) {
    compose_columns<true>(m, c, allowed, effects, width, picked, out);
  } else {
    compose_columns<false>(m, c, allowed, effects, width, picked, out);
  }
  if (margin) black_sides(m, y, margin, out);
}

}  // namespace quillmere
