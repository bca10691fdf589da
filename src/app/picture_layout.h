// Where the picture goes in the window: whole multiples (Integer) or as large as fits (Fit),
// centred, with square pixels. A Fit factor between whole numbers is reached through a prescale
// texture: nearest-sampled up to the next whole multiple, then filtered down, so edges stay crisp
// and soften by at most one pixel.
#pragma once

#include "app/display_options.h"
#include "core/output_format.h"

namespace quillmere {

inline constexpr int picture_height = int(screen_height);

struct PictureLayout {
  int x = 0, y = 0, width = 1, height = 1;
  int prescale = 0;  // 0: draw directly with nearest sampling; else the whole factor to prescale by
};

// out_w x out_h is the output in pixels, source_width the picture's columns (240, 256 or 284).
PictureLayout layout_picture(int out_w, int out_h, int source_width, ScaleMode scale);

}  // namespace quillmere
