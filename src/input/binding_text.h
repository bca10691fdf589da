// What the Controls page shows in a binding cell and what remap notices quote: element names in
// the words of the player's controller family (Xbox, PlayStation or the plus/minus pads).
#pragma once

#include "input/binding.h"

#include <SDL3/SDL_gamepad.h>

#include <string>

namespace quillmere {

// Columns of the Controls page: 0 everything, 1 keyboard keys and mouse buttons, 2 the rest.
constexpr int column_all = 0, column_keyboard = 1, column_controller = 2;

// The type of the first gamepad in SDL's list (SDL_GAMEPAD_TYPE_UNKNOWN without one); it picks
// the family of names. Needs SDL's gamepad subsystem.
SDL_GamepadType first_gamepad_type();

// `pad_type` is the type whose names to use (normally first_gamepad_type()).
std::string element_text(const InputElement& element, SDL_GamepadType pad_type);
std::string button_text(const BindingSet& set, GbaButton button, int column, SDL_GamepadType pad_type);
std::string hotkey_text(const BindingSet& set, HotkeyAction action, int column, SDL_GamepadType pad_type);

// Whether an element (or a chord, by its first element) is shown in a column.
bool in_column(const InputElement& element, int column);

}  // namespace quillmere
