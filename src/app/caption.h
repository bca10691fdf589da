// The short text boxes drawn over the picture: the caption at the bottom (start hint, fast-forward
// and rewind labels, notices) and the input system's capture prompt at the top. SDL's 8 x 8 debug
// font, one line every 11 units, magnified with the window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

struct Caption {
  std::vector<std::string> lines;
  std::int64_t expires_ns = 0;
};

// Splits at line feeds; an empty text gives no lines.
std::vector<std::string> split_lines(std::string_view text);

struct CaptionBox {
  int scale = 1;  // render scale; the box below is in scaled units
  int x = 0, y = 0, width = 0, height = 0;
};

CaptionBox caption_box(int out_w, int out_h, const std::vector<std::string>& lines, bool at_top);

}  // namespace quillmere
