// The Controls page's binding tables: one row per GBA button or shortcut, one cell per device
// family. A cell starts a capture in the input system; right-click, Delete or the
// controller's X clears it (Backspace stays the menu's Back key).
#pragma once

#include "ui/menu_model.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quillmere {

class InputSystem;

// Both return true when a binding was cleared this frame.
bool button_binding_table(InputSystem& input);
bool shortcut_binding_table(InputSystem& input);

// A binding cell's text cut to `width`: without the word " Button" ("Back + Right Bumper"), then
// the alternatives (joined by ", ") that fit and "+N" for the ones left out ("Up D-Pad +1"), the
// first alone cut with "..." when even it does not fit. The whole text shows while the cell is
// hovered or focused.
std::string fit_binding_text(const std::string& text, float width,
                             const std::function<float(const std::string&)>& width_of);

// Low and high motor strength of "Test rumble" for a strength in percent (full power 65535).
struct RumbleStrength {
  std::uint16_t low, high;
};
RumbleStrength test_rumble_strength(int percent);

}  // namespace quillmere
