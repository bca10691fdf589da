// Room detection for the widescreen side columns, and reading the room's tiles from the game's maps.
#include "core/picture/widescreen.h"

#include <cstring>

#include "core/memory/io.h"
#include "core/picture/picture.h"
#include "core/units.h"

namespace quillmere {

namespace {

// Sample points inside the visible screen used to score a camera position.
constexpr s32 sample_dy[4] = {12, 60, 108, 148};
constexpr s32 sample_dx[8] = {4, 36, 68, 100, 132, 164, 196, 228};

// Screen entry of the 64x32-tile hardware map at room pixel (px, py); the map repeats every 512 x 256.
u32 screen_entry_at(const Machine& m, u32 screen_base, s32 px, s32 py) {
  const u32 tx = static_cast<u32>(px / 8);
  const u32 ty = static_cast<u32>(py / 8);
  const u32 row = (ty % 32) + ((tx % 64) >= 32 ? 32 : 0);
  return vram16(m, screen_base + 2 * (row * 32 + tx % 32));
}

// Matching samples for a camera at room pixel (cx, cy), or -1 when too few samples fall inside the
// room or more than one in sixteen disagree.
int score_camera(const Machine& m, int bg, u32 screen_base, s32 cx, s32 cy) {
  const RoomView& v = m.room_view[bg];
  const s32 room_w = 16 * v.width_metatiles;
  const s32 room_h = 16 * v.height_metatiles;
  int counted = 0;
  int matches = 0;
  for (s32 dy : sample_dy) {
    const s32 py = cy + dy;
    if (py < 0 || py >= room_h) continue;
    for (s32 dx : sample_dx) {
      const s32 px = cx + dx;
      if (px < 0 || px >= room_w) continue;
      ++counted;
      if (screen_entry_at(m, screen_base, px, py) == room_tile_entry(m, bg, px / 8, py / 8)) ++matches;
    }
  }
  if (counted < 16 || matches * 16 < counted * 15) return -1;
  return matches;
}

// Room screens: the marker word, EWRAM pointers and per-slot tables. True when any background found
// its place in its room.
bool detect_room_screen(Machine& m) {
  const u32 map = game_read32(m, room_addr::map_pointer);
  const u32 tiles = game_read32(m, room_addr::tile_pointer);
  if ((map >> 24) != 0x02 || (tiles >> 24) != 0x02) return false;
  const u32 dispcnt = io_get16(m, reg::dispcnt);
  bool slot_taken[3] = {};
  bool found_any = false;
  for (int bg = 0; bg < 4; ++bg) {
    const u32 cnt = bg_control(m, bg);
    const u32 base_block = (cnt >> 8) & 0x1F;
    if (base_block != 0 && base_block != 2 && base_block != 4) continue;
    if (((cnt >> 14) & 3) != 1 || (cnt & 0x80) || !(dispcnt & (0x100u << bg))) continue;
    const s32 slot = static_cast<s32>(base_block / 2);
    if (slot_taken[slot]) continue;
    slot_taken[slot] = true;

    RoomView& v = m.room_view[bg];
    v.slot = slot;
    v.map_pointer = map;
    v.tile_pointer = tiles;
    v.stride = static_cast<s32>(game_read16(m, room_addr::stride + 2 * slot));
    v.width_metatiles = static_cast<s32>(game_read16(m, room_addr::width + 2 * slot));
    v.height_metatiles = static_cast<s32>(game_read16(m, room_addr::height + 2 * slot));
    const s32 u = v.width_metatiles;
    const s32 h = v.height_metatiles;
    // Limits that keep a garbage table from sending the search or the map reads anywhere.
    if (u == 0 || h == 0 || u > v.stride || static_cast<s64>(h) * v.stride > 2048) continue;
    if ((map % 0x40000) + 2 * static_cast<u32>(slot * 2048 + h * v.stride) > 0x40000) continue;

    const s32 hofs = static_cast<s32>(bg_hofs(m, bg));
    const s32 vofs = static_cast<s32>(bg_vofs(m, bg));
    const u32 screen_base = base_block * 0x800;
    int best = -1;
    s32 best_x = 0;
    s32 best_y = 0;
    auto consider = [&](s32 cx, s32 cy) {
      const int score = score_camera(m, bg, screen_base, cx, cy);
      if (score > best) {
        best = score;
        best_x = cx;
        best_y = cy;
      }
    };
    // The game's own camera first: it wins every tie with the searched positions.
    const s32 game_x = static_cast<s32>(game_read16(m, room_addr::camera_x + 2 * slot));
    const s32 game_y = static_cast<s32>(game_read16(m, room_addr::camera_y + 2 * slot));
    if (game_x % 512 == hofs && (game_y & 0xFF) == (vofs & 0xFF)) consider(game_x, game_y);
    for (s32 cy = vofs % 256; cy < 16 * h; cy += 256) {
      for (s32 cx = hofs; cx < 16 * u; cx += 512) consider(cx, cy);
    }
    if (best < 0) continue;

    v.width_tiles = 2 * u;
    v.height_tiles = 2 * h;
    v.offset_x = best_x - hofs;
    v.offset_y = best_y - vofs;
    v.side_fill = side_room;
    if (m.primary_layer < 0 || slot == 1) m.primary_layer = bg;
    found_any = true;
  }
  return found_any;
}

// The second layout, known from its registers alone: two 64x32 text layers that wrap, two overlays.
bool is_wrapping_screen(const Machine& m) {
  auto layer = [&](int bg, u32 block) { return ((bg_control(m, bg) >> 8) & 0x1F) == block; };
  auto wide16 = [&](int bg) { return ((bg_control(m, bg) >> 14) == 1) && !(bg_control(m, bg) & 0x80); };
  const u32 dispcnt = io_get16(m, reg::dispcnt);
  return layer(0, 26) && layer(1, 28) && wide16(0) && wide16(1) && (dispcnt & 0x300) && layer(2, 30) && layer(3, 31);
}

}  // namespace

u32 game_read16(const Machine& m, u32 addr) {
  addr &= ~1u;
  u16 v = 0;
  switch (addr >> 24) {
    case 0x02: std::memcpy(&v, m.ewram + (addr & 0x3FFFF), 2); break;
    case 0x03: std::memcpy(&v, m.iwram + (addr & 0x7FFF), 2); break;
    case 0x08:
    case 0x09: {
      const u32 o = addr & 0x1FFFFFF;
      if (o + 2 <= m.rom.size()) std::memcpy(&v, m.rom.data() + o, 2);
      break;
    }
    default: break;
  }
  return v;
}

u32 game_read32(const Machine& m, u32 addr) {
  addr &= ~3u;
  return game_read16(m, addr) | (game_read16(m, addr + 2) << 16);
}

void clear_room_view(Machine& m) {
  std::memset(m.room_view, 0, sizeof m.room_view);
  m.room_active = false;
  m.primary_layer = -1;
}

void detect_rooms(Machine& m) {
  clear_room_view(m);
  if (line_margin(m) == 0 || (io_get16(m, reg::dispcnt) & 7) != 0) return;
  if (game_read32(m, room_addr::marker) == room_addr::marker_value) {
    if (!detect_room_screen(m)) {
      for (RoomView& v : m.room_view) v.side_fill = side_wrap;
      return;
    }
    m.room_active = true;
    // Whatever does not show the room (text boxes, overlays) stays inside the 240 columns.
    for (RoomView& v : m.room_view) {
      if (v.side_fill != side_room) v.side_fill = side_hidden;
    }
    return;
  }
  if (is_wrapping_screen(m)) {
    m.room_active = true;
    m.room_view[0].side_fill = side_wrap;
    m.room_view[1].side_fill = side_wrap;
    m.room_view[2].side_fill = side_hidden;
    m.room_view[3].side_fill = side_hidden;
  }
}

void redraw_wide_frame(Machine& m) {
  const int margin = line_margin(m);
  if (margin == 0) return;
  const u32 width = screen_width + 2 * margin;
  // Drawing moves the affine backgrounds' reference points line by line; at the end of a frame they
  // stand at the frame's start values again, where the next frame goes on from.
  s32 affine_ref[4];
  std::memcpy(affine_ref, m.affine_ref, sizeof affine_ref);
  for (u32 y = 0; y < screen_height; ++y) {
    u16* frame_row = m.frame_buffer + y * screen_width;
    u16 row[screen_width];
    std::memcpy(row, frame_row, sizeof row);
    draw_line(m, y);
    std::memcpy(frame_row, row, sizeof row);
    std::memcpy(m.wide_frame.data() + y * width + margin, row, sizeof row);
  }
  std::memcpy(m.affine_ref, affine_ref, sizeof affine_ref);
}

u16 room_tile_entry(const Machine& m, int bg, s32 tx, s32 ty) {
  const RoomView& v = m.room_view[bg];
  const u32 metatile =
      game_read16(m, v.map_pointer + 2 * static_cast<u32>((ty / 2) * v.stride + v.slot * 2048 + tx / 2));
  return static_cast<u16>(game_read16(m, v.tile_pointer + 2 * (4 * metatile + 2 * (ty % 2) + tx % 2)));
}

}  // namespace quillmere
