/*
 * Turns bindings into the text a player reads, such as "Left Stick Up" or "Keypad Enter".
 * button_text and hotkey_text walk one entry of a BindingSet, keep what in_column allows and join
 * the element_text of each element; element_text picks a helper by the element's kind. Pad wording
 * also depends on an SDL_GamepadType passed down through the calls, which first_gamepad_type can
 * supply. Nothing is kept between calls, and no element is dropped for lacking a name: it falls
 * back to a number or "?".
 */
#include "input/binding_text.h"

#include <SDL3/SDL.h>

#include <array>

namespace quillmere {
namespace {

enum class Family { standard, plus_minus, playstation };

// Both tests are ranges over SDL's enum order, where PS3 to PS5 and Switch Pro to the Joy-Con pair
// are consecutive. Every other type, unknown included, gets the standard wording.
Family family_of(SDL_GamepadType type) {
  if (type >= SDL_GAMEPAD_TYPE_PS3 && type <= SDL_GAMEPAD_TYPE_PS5) return Family::playstation;
  if (type >= SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO && type <= SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR)
    return Family::plus_minus;
  return Family::standard;
}

const char* by_family(Family f, const char* standard, const char* plus_minus, const char* playstation) {
  return f == Family::playstation ? playstation : f == Family::plus_minus ? plus_minus : standard;
}

// The switch comes first so that its wording wins over SDL's own, for example "Enter" where SDL
// says "Return".
std::string key_text(int code) {
  switch (code) {
    case SDL_SCANCODE_RETURN: return "Enter";
    case SDL_SCANCODE_SPACE: return "Space";
    case SDL_SCANCODE_PAGEUP: return "Page Up";
    case SDL_SCANCODE_PAGEDOWN: return "Page Down";
    case SDL_SCANCODE_RIGHT: return "Right Arrow";
    case SDL_SCANCODE_LEFT: return "Left Arrow";
    case SDL_SCANCODE_DOWN: return "Down Arrow";
    case SDL_SCANCODE_UP: return "Up Arrow";
    case SDL_SCANCODE_KP_ENTER: return "Keypad Enter";
    case SDL_SCANCODE_LGUI: return "Left Windows";
    case SDL_SCANCODE_RGUI: return "Right Windows";
    default: break;
  }
  // The range check keeps a code that is no valid scancode from being cast and passed to SDL.
  const char* name =
      (code > 0 && code < SDL_SCANCODE_COUNT) ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : "";
  // SDL returns an empty string for a scancode without a name, so such a key shows its number, as
  // in "Key 200".
  return name && *name ? name : "Key " + std::to_string(code);
}

// The same position carries different labels on different pads: south is "A Button" on an Xbox pad
// and "Cross" on a PlayStation one. Needs a button from 0 to 3, because the fallback indexes a
// table of four; pad_button_text calls it just for those.
std::string face_text(int button, SDL_GamepadType type) {
  // With no known pad, the Xbox labels stand in, since SDL has no label for an unknown type.
  if (type == SDL_GAMEPAD_TYPE_UNKNOWN) type = SDL_GAMEPAD_TYPE_XBOXONE;
  switch (SDL_GetGamepadButtonLabelForType(type, static_cast<SDL_GamepadButton>(button))) {
    case SDL_GAMEPAD_BUTTON_LABEL_A: return "A Button";
    case SDL_GAMEPAD_BUTTON_LABEL_B: return "B Button";
    case SDL_GAMEPAD_BUTTON_LABEL_X: return "X Button";
    case SDL_GAMEPAD_BUTTON_LABEL_Y: return "Y Button";
    case SDL_GAMEPAD_BUTTON_LABEL_CROSS: return "Cross";
    case SDL_GAMEPAD_BUTTON_LABEL_CIRCLE: return "Circle";
    case SDL_GAMEPAD_BUTTON_LABEL_SQUARE: return "Square";
    case SDL_GAMEPAD_BUTTON_LABEL_TRIANGLE: return "Triangle";
    default: break;
  }
  // In the order of SDL's values: south 0, east 1, west 2, north 3.
  static constexpr std::array<const char*, 4> positions = {"South Button", "East Button", "West Button",
                                                           "North Button"};
  return positions[button];
}

std::string pad_button_text(int button, SDL_GamepadType type) {
  const Family f = family_of(type);
  switch (button) {
    case SDL_GAMEPAD_BUTTON_SOUTH:
    case SDL_GAMEPAD_BUTTON_EAST:
    case SDL_GAMEPAD_BUTTON_WEST:
    case SDL_GAMEPAD_BUTTON_NORTH: return face_text(button, type);
    case SDL_GAMEPAD_BUTTON_BACK: return by_family(f, "Back Button", "Minus Button", "Share Button");
    case SDL_GAMEPAD_BUTTON_GUIDE: return by_family(f, "Home Button", "Home Button", "PS Button");
    case SDL_GAMEPAD_BUTTON_START: return by_family(f, "Start Button", "Plus Button", "Options Button");
    case SDL_GAMEPAD_BUTTON_LEFT_STICK: return "Left Stick Press";
    case SDL_GAMEPAD_BUTTON_RIGHT_STICK: return "Right Stick Press";
    case SDL_GAMEPAD_BUTTON_LEFT_SHOULDER: return by_family(f, "Left Bumper", "L Button", "L1");
    case SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER: return by_family(f, "Right Bumper", "R Button", "R1");
    case SDL_GAMEPAD_BUTTON_DPAD_UP: return "Up D-Pad";
    case SDL_GAMEPAD_BUTTON_DPAD_DOWN: return "Down D-Pad";
    case SDL_GAMEPAD_BUTTON_DPAD_LEFT: return "Left D-Pad";
    case SDL_GAMEPAD_BUTTON_DPAD_RIGHT: return "Right D-Pad";
    case SDL_GAMEPAD_BUTTON_MISC1: return by_family(f, "Share Button", "Capture Button", "Mic Button");
    case SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1: return "Right Paddle 1";
    case SDL_GAMEPAD_BUTTON_LEFT_PADDLE1: return "Left Paddle 1";
    case SDL_GAMEPAD_BUTTON_RIGHT_PADDLE2: return "Right Paddle 2";
    case SDL_GAMEPAD_BUTTON_LEFT_PADDLE2: return "Left Paddle 2";
    case SDL_GAMEPAD_BUTTON_TOUCHPAD: return "Touchpad Press";
    default: break;
  }
  // Numbering goes on from MISC1, so MISC2 gives "Extra Button 2" and MISC6 "Extra Button 6".
  if (button >= SDL_GAMEPAD_BUTTON_MISC2 && button <= SDL_GAMEPAD_BUTTON_MISC6)
    return "Extra Button " + std::to_string(button - SDL_GAMEPAD_BUTTON_MISC2 + 2);
  return "Controller Button " + std::to_string(button);
}

std::string pad_axis_text(int axis, int direction, SDL_GamepadType type) {
  const Family f = family_of(type);
  // SDL's stick Y axes grow downwards, so a negative direction means up. Triggers rest at zero and
  // move one way, so their text leaves the direction out.
  const bool negative = direction < 0;
  switch (axis) {
    case SDL_GAMEPAD_AXIS_LEFTX: return negative ? "Left Stick Left" : "Left Stick Right";
    case SDL_GAMEPAD_AXIS_LEFTY: return negative ? "Left Stick Up" : "Left Stick Down";
    case SDL_GAMEPAD_AXIS_RIGHTX: return negative ? "Right Stick Left" : "Right Stick Right";
    case SDL_GAMEPAD_AXIS_RIGHTY: return negative ? "Right Stick Up" : "Right Stick Down";
    case SDL_GAMEPAD_AXIS_LEFT_TRIGGER: return by_family(f, "Left Trigger", "ZL Button", "L2");
    case SDL_GAMEPAD_AXIS_RIGHT_TRIGGER: return by_family(f, "Right Trigger", "ZR Button", "R2");
    default: return "Controller Axis " + std::to_string(axis) + (negative ? "-" : "+");
  }
}

// The mask must be exactly one direction bit: hat 0 with mask 4 matches bit 2 and gives "Joystick
// Hat 1 Down". A diagonal such as 3 (up and right) or a mask of 0 gives "?".
std::string hat_text(int hat, int mask) {
  static constexpr std::array<const char*, 4> names = {"Up", "Right", "Down", "Left"};
  for (int bit = 0; bit < 4; ++bit)
    if (mask == (1 << bit)) return "Joystick Hat " + std::to_string(hat + 1) + " " + names[bit];
  return "?";
}

std::string mouse_text(int button) {
  if (button == SDL_BUTTON_MIDDLE) return "Middle Mouse Button";
  return "Mouse Button " + std::to_string(button);
}

}  // namespace

SDL_GamepadType first_gamepad_type() {
  int count = 0;
  // SDL hands over ownership of this array, so it is freed below on every path; SDL_free accepts
  // null.
  SDL_JoystickID* ids = SDL_GetGamepads(&count);
  const SDL_GamepadType type = (ids && count > 0) ? SDL_GetGamepadTypeForID(ids[0]) : SDL_GAMEPAD_TYPE_UNKNOWN;
  SDL_free(ids);
  return type;
}

std::string element_text(const InputElement& e, SDL_GamepadType pad_type) {
  switch (e.kind) {
    case ElementKind::key: return key_text(e.code);
    case ElementKind::pad_button: return pad_button_text(e.code, pad_type);
    case ElementKind::pad_axis: return pad_axis_text(e.code, e.direction, pad_type);
    // Raw joystick indexes count from 0 but are shown from 1, so code 0 reads "Joystick Button 1".
    case ElementKind::joy_button: return "Joystick Button " + std::to_string(e.code + 1);
    case ElementKind::joy_axis: return "Joystick Axis " + std::to_string(e.code + 1) + (e.direction < 0 ? "-" : "+");
    case ElementKind::joy_hat: return hat_text(e.code, e.direction);
    case ElementKind::mouse_button: return mouse_text(e.code);
  }
  // Reached just when kind holds a number outside the enum.
  return "?";
}

// Any column other than column_all and column_keyboard counts as the controller column.
bool in_column(const InputElement& element, int column) {
  if (column == column_all) return true;
  const bool keyboard = element_class(element) == CaptureClass::keyboard;
  return column == column_keyboard ? keyboard : !keyboard;
}

// Alternatives keep their stored order, as in "X, A Button" for column_all. "None" also appears
// when the button has bindings but none in this column.
std::string button_text(const BindingSet& set, GbaButton button, int column, SDL_GamepadType pad_type) {
  std::string out;
  for (const InputElement& e : set.of(button)) {
    if (!in_column(e, column)) continue;
    if (!out.empty()) out += ", ";
    out += element_text(e, pad_type);
  }
  return out.empty() ? "None" : out;
}

std::string hotkey_text(const BindingSet& set, HotkeyAction action, int column, SDL_GamepadType pad_type) {
  std::string out;
  for (const Chord& chord : set.of(action)) {
    // The first element alone decides a chord's column, and the chord is then shown whole, even if
    // later elements belong to the other class. The empty test must come first, as front() on an
    // empty vector is undefined.
    if (chord.empty() || !in_column(chord.front(), column)) continue;
    if (!out.empty()) out += ", ";
    // Within a chord " + " joins elements that are held together, while ", " separates
    // alternatives.
    for (std::size_t i = 0; i < chord.size(); ++i) out += (i ? " + " : "") + element_text(chord[i], pad_type);
  }
  return out.empty() ? "None" : out;
}

}  // namespace quillmere
