// The display settings the presenter works from, read from the settings file. A stored text that
// matches no name gives the first choice.
#pragma once

#include "storage/settings_registry.h"

namespace quillmere {

class Config;

enum class ScaleMode { integer, fit };
enum class AspectMode { ratio_3_2, ratio_16_10, ratio_16_9 };
enum class OverlayKind { off, grid, lcd, scanlines };
enum class ColorMode { raw, gba_lcd };
enum class BlendMode { off, mix, ghost };

struct DisplayOptions {
  ScaleMode scale = ScaleMode::integer;                        // "display.scale": "Integer", "Fit"
  AspectMode aspect = AspectMode::ratio_3_2;                   // "display.aspect": "3:2", "16:10", "16:9"
  OverlayKind overlay = OverlayKind::off;                      // "display.overlay": "Off", "Grid", "LCD", "Scanlines"
  int overlay_strength = settings::overlay_strength.fallback;  // "display.overlay_strength": percent
  ColorMode color = ColorMode::raw;                            // "display.color": "Raw", "GBA LCD"
  BlendMode blend = BlendMode::off;                            // "display.blend": "Off", "Mix", "Ghost"
  int ui_size = 0;                                             // "display.ui_size": 0 "Auto", 1 "100%" .. 5 "200%"
};

DisplayOptions read_display_options(const Config& config);

// Picture columns for an aspect: 240, 256 or 284 (square pixels, 160 rows).
int aspect_width(AspectMode aspect);
// Extra columns on each side of the GBA's 240 for that width: 0, 8 or 22.
inline int aspect_margin(AspectMode aspect) { return (aspect_width(aspect) - 240) / 2; }

}  // namespace quillmere
