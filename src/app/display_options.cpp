#include "app/display_options.h"

#include "storage/config.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quillmere {
namespace {

// Index of `text` among `names`, or 0 when it matches none.
template <size_t N>
int choice_index(const std::string& text, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (text == names[i]) return static_cast<int>(i);
  }
  return 0;
}

AspectMode read_aspect(const std::string& text) {
  // Wider screens than 16:9 once had their own choices; they show the widest picture there is.
  if (text == "21:9" || text == "32:9") return AspectMode::ratio_16_9;
  static const char* const names[] = {"3:2", "16:10", "16:9"};
  return static_cast<AspectMode>(choice_index(text, names));
}

}  // namespace

DisplayOptions read_display_options(const Config& config) {
  static const char* const scales[] = {"Integer", "Fit"};
  static const char* const overlays[] = {"Off", "Grid", "LCD", "Scanlines"};
  static const char* const colors[] = {"Raw", "GBA LCD"};
  static const char* const blends[] = {"Off", "Mix", "Ghost"};
  static const char* const ui_sizes[] = {"Auto", "100%", "125%", "150%", "175%", "200%"};

  DisplayOptions options;
  options.scale = static_cast<ScaleMode>(choice_index(config.get("display.scale", "Integer"), scales));
  options.aspect = read_aspect(config.get("display.aspect", "3:2"));
  options.overlay = static_cast<OverlayKind>(choice_index(config.get("display.overlay", "Off"), overlays));
  options.overlay_strength = std::clamp(config.get_int("display.overlay_strength", 40), 0, 100);
  options.color = static_cast<ColorMode>(choice_index(config.get("display.color", "Raw"), colors));
  options.blend = static_cast<BlendMode>(choice_index(config.get("display.blend", "Off"), blends));
  options.ui_size = choice_index(config.get("display.ui_size", "Auto"), ui_sizes);
  return options;
}

int aspect_width(AspectMode aspect) {
  double ratio = 1.5;
  if (aspect == AspectMode::ratio_16_10) ratio = 1.6;
  if (aspect == AspectMode::ratio_16_9) ratio = 1.7777777777777777;
  const int width = 2 * static_cast<int>(std::lround(ratio * 160 * 0.5));
  return std::clamp(width, 240, 284);
}

}  // namespace quillmere
