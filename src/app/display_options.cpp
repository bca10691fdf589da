/*
 * Turns the stored display texts into enum values and indexes, and gives the picture width for an
 * aspect. Each text is looked up in a name table, and its position there is the result. The tables
 * must therefore keep the order of the enums in the header.
 */
#include "app/display_options.h"

#include "storage/settings_registry.h"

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
  // The first name doubles as the fallback, so a table must start with the choice that suits an
  // unknown text.
  return 0;
}

AspectMode read_aspect(const std::string& text) {
  // Wider screens than 16:9 once had their own choices; they show the widest picture there is.
  if (text == "21:9" || text == "32:9") return AspectMode::ratio_16_9;
  // The index is cast straight to AspectMode, so a new ratio needs the same place in both lists.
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
  options.scale = static_cast<ScaleMode>(choice_index(read_setting(config, settings::scale), scales));
  options.aspect = read_aspect(read_setting(config, settings::aspect));
  options.overlay = static_cast<OverlayKind>(choice_index(read_setting(config, settings::overlay), overlays));
  options.overlay_strength = read_setting(config, settings::overlay_strength);
  options.color = static_cast<ColorMode>(choice_index(read_setting(config, settings::color), colors));
  options.blend = static_cast<BlendMode>(choice_index(read_setting(config, settings::blend), blends));
  // ui_size has no enum and stays a plain index: "150%" gives 3.
  options.ui_size = choice_index(read_setting(config, settings::ui_size), ui_sizes);
  return options;
}

int aspect_width(AspectMode aspect) {
  double ratio = 1.5;
  if (aspect == AspectMode::ratio_16_10) ratio = 1.6;
  if (aspect == AspectMode::ratio_16_9) ratio = 1.7777777777777777;
  // Rounding half the width and doubling it keeps the result even, so aspect_margin splits it
  // without a remainder. For 16:9, 142.2 rounds to 142 and gives 284 columns.
  const int width = 2 * static_cast<int>(std::lround(ratio * 160 * 0.5));
  return std::clamp(width, 240, 284);
}

}  // namespace quillmere
