// The overlay laid over the scaled picture with multiply blending: grid lines between the GBA's
// pixels, the LCD's red-green-blue subpixel stripes, or dark scanlines. One ARGB pixel per
// destination pixel; rebuilt only when its inputs change.
#pragma once

#include "app/display_options.h"
#include "core/output_format.h"

#include <cstdint>
#include <vector>

namespace quillmere {

struct MaskInputs {
  int width = 0, height = 0;             // the picture's rectangle on screen
  int source_width = int(screen_width);  // picture columns
  OverlayKind kind = OverlayKind::off;
  int strength = 0;  // percent
  bool operator==(const MaskInputs&) const = default;
};

// The kind actually drawn: subpixel stripes need three screen pixels per GBA pixel, so narrower
// LCD overlays draw as a grid.
OverlayKind effective_overlay(const MaskInputs& in);

// The mask, width x height pixels row by row, or empty when nothing is to be drawn (Off, strength
// 0, or too small a scale for the kind: grid lines need 2x, scanlines 2x vertically).
std::vector<std::uint32_t> build_overlay_mask(const MaskInputs& in);

}  // namespace quillmere
