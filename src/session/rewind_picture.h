// The finished picture inside a rewind entry. While the camera follows the hero, almost every pixel
// changes between two captures, but the older picture is the newer one moved by a few pixels: each row
// of the older picture is predicted from a row of the newer one read a few columns and rows away, and
// only what the prediction misses is kept (XOR runs, like the rest of the entry).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/output_format.h"

namespace quillmere {

// Both pictures are frame_buffer as a snapshot holds it: 240 x 160 little-endian 16-bit pixels.
inline constexpr std::size_t picture_bytes = 2 * screen_width * screen_height;
// The largest move looked for, in pixels each way: two frames of the fastest scrolling.
inline constexpr int picture_max_shift = 8;

// Where one row of the older picture is read in the newer one: dy rows down and dx columns right.
// Columns that fall outside the newer picture repeat its edge pixel.
struct RowShift {
  std::int8_t dx = 0;
  std::int8_t dy = 0;
  bool operator==(const RowShift&) const = default;
};
using PictureShifts = std::array<RowShift, screen_height>;

// Chooses a shift for every row so that the prediction misses few pixels. Each row tries the shift of
// the row above, none and `recent` (the last non-zero shift chosen, kept between captures); when none of
// them fits a row well, a few rows are searched across the whole window once, and what they find is
// tried on every row after. So a picture costs at most one search, whatever it shows.
void find_picture_shifts(std::span<const std::uint8_t> older, std::span<const std::uint8_t> newer,
                         PictureShifts& shifts, RowShift& recent);
// Whether any row is read from elsewhere: otherwise the prediction is the newer picture itself.
bool picture_moved(const PictureShifts& shifts);
// Writes into `out` the older picture as `shifts` predict it from `newer`.
void predict_picture(std::span<const std::uint8_t> newer, const PictureShifts& shifts, std::span<std::uint8_t> out);

// The shifts in an entry: a count of groups, then per group the number of rows sharing one shift, dx
// and dy (one byte each).
void put_picture_shifts(const PictureShifts& shifts, std::vector<std::uint8_t>& out);
// Reads them at `pos` and moves past them. False when they are cut short, do not cover exactly the
// picture's rows, or move a row further than picture_max_shift or out of the picture.
bool get_picture_shifts(std::span<const std::uint8_t> entry, std::size_t& pos, PictureShifts& shifts);

}  // namespace quillmere
