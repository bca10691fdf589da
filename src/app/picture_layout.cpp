/*
 * Picks the picture's size from the largest scale that fits the output, then centres it; Integer
 * with no whole multiple that fits falls back to the Fit path.
 */
#include "app/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

PictureLayout layout_picture(int out_w, int out_h, int source_width, ScaleMode scale) {
  const int w = std::max(out_w, 1), h = std::max(out_h, 1), s = std::max(source_width, 1);
  PictureLayout layout;
  const int k = std::min(w / s, h / picture_height);
  if (scale == ScaleMode::integer && k >= 1) {
    layout.width = k * s;
    layout.height = k * picture_height;
  } else {
    const double f = std::min(static_cast<double>(w) / s, static_cast<double>(h) / picture_height);
    layout.width = std::max(1, static_cast<int>(std::lround(f * s)));
    layout.height = std::max(1, static_cast<int>(std::lround(f * picture_height)));
    // At 1000 x 700 with 240 columns f is 4.1667: the picture becomes 1000 x 667 and prescale 5.
    if (f > 1.0 && std::abs(f - std::round(f)) > 1e-6) layout.prescale = static_cast<int>(std::ceil(f));
  }
  layout.x = (w - layout.width) / 2;
  layout.y = (h - layout.height) / 2;
  return layout;
}

}  // namespace quillmere
