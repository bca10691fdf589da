// The turbo buttons the Controls page offers and the set it shows from "input.turbo.buttons"
// (read and written with the input system's parse_turbo_buttons and format_turbo_buttons).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quillmere {

class Config;

struct TurboButton {
  const char* name;
  std::uint16_t bit;
};

// The buttons the Controls page offers for turbo: A, B, L and R.
std::span<const TurboButton> turbo_buttons_offered();

// The set the page shows: the stored one (a text naming no button: none), or A and B when the key
// is missing.
std::uint16_t turbo_buttons_shown(const Config& config);

}  // namespace quillmere
