// The interface scale: how large the menus are for a window, its display and the "Menu size" setting.
#include "ui/theme.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

struct ScaleCase {
  int size;
  float w, h, c;
  float scale;
};

TEST(UiScale, FollowsTheWindowAndTheSetting) {
  const ScaleCase cases[] = {
      {0, 1280, 800, 1, 1.0f},                           // the size the layout is made for
      {0, 2560, 1600, 1, 2.0f},                          // twice as large in every direction
      {0, 1000, 560, 1, 1.0f},                           // never below 1
      {0, 1920, 1080, 1, 1.25f},                         // 1.35 rounded down to eighths
      {0, 3840, 2160, 1, 2.625f},                        // a 4K screen filled: 2.7 down to eighths
      {5, 1280, 800, 1, 1.625f},                         // 200% still fits a 720 x 480 interface: 1.667 down
      {3, 2560, 1600, 1, 1.5f},                          // a fixed size
      {2, 2560, 1600, 2, 2.5f},                          // on top of the system's display scaling
      {0, 2560, 1600, 2, 2.0f},                          // Auto on a display scaled 2x: the system scaling alone
      {0, 720, 480, 9, 1.0f},                            // the display scale is clamped to 4, the window still limits
      {0, 100000, 100000, 1, 4.0f}, {0, 0, 0, 0, 1.0f},  // nonsense sizes stay usable
  };
  for (const ScaleCase& c : cases) {
    EXPECT_FLOAT_EQ(compute_ui_scale(c.size, c.w, c.h, c.c), c.scale)
        << "size " << c.size << " window " << c.w << "x" << c.h << " display " << c.c;
  }
}

TEST(UiScale, FontsAreBuiltForThePixelDensity) {
  // A high-density display (2 pixels per window unit) with 150% content scaling: SDL reports a display
  // scale of 3, the interface scale is 1.5 and the fonts are rasterised for 3 pixels per interface pixel.
  const UiScales hidpi = ui_scales_for(0, 1920, 1200, 2.0f, 3.0f);
  EXPECT_FLOAT_EQ(hidpi.scale, 1.5f);
  EXPECT_FLOAT_EQ(hidpi.font_scale, 3.0f);

  const UiScales plain = ui_scales_for(0, 1280, 800, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(plain.font_scale, 1.0f);

  // The font scale stops at 6; a density that is not positive counts as 1.
  EXPECT_FLOAT_EQ(ui_scales_for(0, 8000, 8000, 4.0f, 8.0f).font_scale, 6.0f);
  EXPECT_FLOAT_EQ(ui_scales_for(0, 2560, 1600, 0.0f, 1.0f).font_scale, 2.0f);
}

}  // namespace
}  // namespace quillmere
