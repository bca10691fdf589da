// The widescreen room view: once per frame it finds where the screen lies inside the game's room (by
// matching the visible tile map against the game's metatile map in work RAM) so that the side columns
// can show the room's real tiles; screens without a room get black sides.
#pragma once

#include "core/machine.h"

namespace quillmere {

// Game addresses of the room tables in IWRAM.
namespace room_addr {
inline constexpr u32 marker = 0x030046FC;
inline constexpr u32 marker_value = 0x504D5F53;  // "S_MP"
inline constexpr u32 stride = 0x0300471E;
inline constexpr u32 width = 0x03004736;
inline constexpr u32 height = 0x0300473C;
inline constexpr u32 camera_x = 0x03004742;
inline constexpr u32 camera_y = 0x03004748;
inline constexpr u32 map_pointer = 0x0300478C;
inline constexpr u32 tile_pointer = 0x0300479C;
}  // namespace room_addr

// Draws the widescreen picture of a machine standing at the end of a frame (a restored snapshot holds
// frame_buffer but not wide_frame): every line again from the present memory and registers, with the
// middle 240 columns taken from frame_buffer, which was drawn with the frame's mid-frame changes.
// Nothing the emulation goes on from changes. Does nothing outside the widescreen view.
void redraw_wide_frame(Machine& m);
// Clears room_active, primary_layer and the four RoomView records.
void clear_room_view(Machine& m);
// Recomputes the room state for the frame being drawn (run at line 0).
void detect_rooms(Machine& m);
// The screen entry (tile, flips, palette) the game's map holds at room tile (tx, ty) of background bg.
u16 room_tile_entry(const Machine& m, int bg, s32 tx, s32 ty);
// 16/32-bit reads of game memory by GBA address: EWRAM, IWRAM and the ROM; anything else reads 0.
u32 game_read16(const Machine& m, u32 addr);
u32 game_read32(const Machine& m, u32 addr);

}  // namespace quillmere
