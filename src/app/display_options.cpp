/*
 * Turns the stored display settings into one DisplayOptions value and gives the picture width for
 * an aspect choice. The enum choices rely on matching the registry's order.
 */
#include "app/display_options.h"

#include "core/output_format.h"
#include "storage/settings_registry.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

// Each enum lists its setting's choices in the registry's order.
static_assert(settings::scale.names.size() == 2 && settings::aspect.names.size() == 3);
// Only the number of choices is checked: reordering names on one side still compiles and would
// select the wrong mode.
static_assert(settings::overlay.names.size() == 4 && settings::color.names.size() == 2);
static_assert(settings::blend.names.size() == 3);

DisplayOptions read_display_options(const Config& config) {
  DisplayOptions options;
  options.scale = read_choice<ScaleMode>(config, settings::scale);
  options.aspect = read_choice<AspectMode>(config, settings::aspect);
  options.overlay = read_choice<OverlayKind>(config, settings::overlay);
  options.overlay_strength = read_setting(config, settings::overlay_strength);
  options.color = read_choice<ColorMode>(config, settings::color);
  options.blend = read_choice<BlendMode>(config, settings::blend);
  options.ui_size = static_cast<int>(read_setting(config, settings::ui_size));
  return options;
}

int aspect_width(AspectMode aspect) {
  double ratio = 1.5;
  if (aspect == AspectMode::ratio_16_10) ratio = 1.6;
  if (aspect == AspectMode::ratio_16_9) ratio = 1.7777777777777777;
  // Rounding half the width and doubling it keeps the result even: 16:9 gives 142.2, then 142,
  // then 284; 16:10 gives 256.
  const int width = 2 * static_cast<int>(std::lround(ratio * screen_height * 0.5));
  return std::clamp(width, int(screen_width), 284);
}

}  // namespace quillmere
