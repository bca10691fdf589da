// The display settings the presenter works from, read from the settings file. The enums list the
// choices in the order of their names in the settings registry.
#pragma once

#include "core/output_format.h"
#include "storage/settings_registry.h"

namespace quillmere {

class Config;

enum class ScaleMode { integer, fit };
enum class AspectMode { ratio_3_2, ratio_16_10, ratio_16_9 };
enum class OverlayKind { off, grid, lcd, scanlines };
enum class ColorMode { raw, gba_lcd };
enum class BlendMode { off, mix, ghost };

struct DisplayOptions {
  ScaleMode scale = ScaleMode::integer;                        // settings::scale
  AspectMode aspect = AspectMode::ratio_3_2;                   // settings::aspect
  OverlayKind overlay = OverlayKind::off;                      // settings::overlay
  int overlay_strength = settings::overlay_strength.fallback;  // percent
  ColorMode color = ColorMode::raw;                            // settings::color
  BlendMode blend = BlendMode::off;                            // settings::blend
  int ui_size = 0;                                             // settings::ui_size: 0 automatic, 1 100% .. 5 200%
};

DisplayOptions read_display_options(const Config& config);

// Picture columns for an aspect: 240, 256 or 284 (square pixels, 160 rows).
int aspect_width(AspectMode aspect);
// Extra columns on each side of the GBA's 240 for that width: 0, 8 or 22.
inline int aspect_margin(AspectMode aspect) { return (aspect_width(aspect) - int(screen_width)) / 2; }

}  // namespace quillmere
