// PNG files of pictures the program writes: 8-bit RGB, one deflate stream, no filtering. The state
// thumbnails and the player's screenshots both go through here.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillmere {

// `rgb` holds width x height pixels of three bytes, rows top to bottom. Empty when the sizes do not
// match the bytes or compression fails.
std::vector<std::uint8_t> encode_png_rgb(std::span<const std::uint8_t> rgb, int width, int height);

}  // namespace quillmere
