// The "input.turbo.buttons" setting: GBA button names joined by ", ", as a mask over the GBA key bits.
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

// Names are matched without regard to case, unknown ones skipped. Returns false when the text
// names no button at all.
bool parse_turbo_buttons(const std::string& text, std::uint16_t& mask);
std::string format_turbo_buttons(std::uint16_t mask);

// The set the page shows: the stored one (empty text: none), or A and B when the key is missing or
// its text names no button.
std::uint16_t turbo_buttons_shown(const Config& config);

}  // namespace quillmere
