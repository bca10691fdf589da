// The picture unit's records inside the Machine: fixed-width line buffers that every drawn line reuses,
// and the room view that decides what the widescreen side columns show.
#pragma once

#include <cstdint>

namespace quillmere {

// Extra columns per side of the widescreen picture, and the widest line that can be drawn.
inline constexpr int max_wide_margin = 22;
inline constexpr int max_line_width = 240 + 2 * max_wide_margin;

// One layer's drawn line; index i is picture column i (GBA column i - wide_margin). A pixel is its
// position in the 256-entry palette half: bank x 16 + colour for 16-colour tiles, the colour number for
// 256-colour ones. A 16-colour pixel is transparent when its low four bits are 0, a 256-colour pixel
// when it is 0. Colours are looked up only for the layers that end up visible, which keeps drawing cheap.
struct LayerLine {
  std::uint8_t pixel[max_line_width];
};

// The sprites' drawn line. priority 4 means no sprite pixel at that column.
struct SpriteLine {
  std::uint8_t pixel[max_line_width];  // position in the sprite palette
  std::uint8_t priority[max_line_width];
  std::uint8_t semi_transparent[max_line_width];
  std::uint8_t object_window[max_line_width];
};

// One OAM entry's attributes, decoded once per change of OAM rather than once per line.
struct SpriteShape {
  std::int16_t top;  // -96 .. 159
  std::int16_t x;    // 0 .. 511 as stored
  std::uint8_t width;
  std::uint8_t height;
  std::uint8_t box_w;  // twice the size for double-size affine sprites
  std::uint8_t box_h;
  std::uint16_t tile;
  std::uint8_t priority;
  std::uint8_t bank;
  std::uint8_t mode;   // 0 normal, 1 semi-transparent, 2 object window
  std::uint8_t group;  // affine parameter group
  bool affine;
  bool mosaic;
  bool hflip;
  bool vflip;
  bool colors256;
};

// Which OAM entries reach each visible line, rebuilt only when OAM was written since (Machine's
// oam_changed), so a line visits only its own sprites.
struct SpriteRows {
  std::uint64_t entries[160][2];  // bit n of the pair: OAM entry n covers that line
  SpriteShape shape[128];         // valid for the entries that draw
};

// What a background shows in the side columns.
enum SideFill : std::uint8_t {
  side_wrap = 0,    // its own screen map, wrapping as the hardware would
  side_room = 1,    // the room's tiles from the game's metatile map
  side_hidden = 2,  // transparent
};

// Where one background's screen lies inside the game's room.
struct RoomView {
  std::uint8_t side_fill;
  std::int32_t slot;           // which of the game's three map layers, 0-2
  std::uint32_t map_pointer;   // GBA address of the metatile map
  std::uint32_t tile_pointer;  // GBA address of the metatile table (four screen entries each)
  std::int32_t stride;         // metatiles per map row
  std::int32_t width_metatiles;
  std::int32_t height_metatiles;
  std::int32_t width_tiles;  // 8x8 tiles, set when the room is accepted
  std::int32_t height_tiles;
  std::int32_t offset_x;  // room pixel coordinate minus the background's scroll coordinate
  std::int32_t offset_y;
};

}  // namespace quillmere
