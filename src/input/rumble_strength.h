// "input.rumble_strength": how hard the controllers shake, in percent. The lowest strength is 10 %:
// no rumble at all is what the "input.rumble" switch is for.
#pragma once

#include <algorithm>

namespace quillmere {

inline constexpr int rumble_strength_min = 10;
inline constexpr int rumble_strength_max = 100;

// The setting as used, whatever the settings file holds.
constexpr int rumble_strength_percent(int setting) {
  return std::clamp(setting, rumble_strength_min, rumble_strength_max);
}

}  // namespace quillmere
