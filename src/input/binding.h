// The player's bindings: which keys, buttons, axes and hats press each GBA button and each
// hotkey, their text form in "settings.ini", the built-in defaults and the input settings
// (dead zone, turbo) that shape the per-frame key mask.
#pragma once

#include "storage/settings_registry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

struct SettingsIO;

enum class ElementKind : std::int32_t {
  key = 0,           // SDL scancode
  pad_button = 1,    // SDL gamepad button
  pad_axis = 2,      // SDL gamepad axis, direction -1 or +1
  joy_button = 3,    // raw joystick button index
  joy_axis = 4,      // raw joystick axis index, direction -1 or +1
  joy_hat = 5,       // raw joystick hat index, direction = hat mask (1 up, 2 right, 4 down, 8 left)
  mouse_button = 6,  // SDL mouse button number
};

struct InputElement {
  ElementKind kind = ElementKind::key;
  std::int32_t code = 0;
  std::int32_t direction = 0;
  bool operator==(const InputElement&) const = default;
};

// Keys and mouse buttons form the keyboard class; everything a controller sends the other.
enum class CaptureClass : int { any = 0, keyboard = 1, controller = 2 };
CaptureClass element_class(const InputElement& element);

// In the order of the GBA key register bits.
enum class GbaButton : int { A, B, Select, Start, Right, Left, Up, Down, R, L };
constexpr int gba_button_count = 10;

enum class HotkeyAction : int {
  save_state,
  save_new_slot,
  load_state,
  slot_prev,
  slot_next,
  fast_forward,
  fast_forward_toggle,
  rewind,
  // Added later, so they come after the older ones in the settings file and in dispatch.
  slow_motion,
  pause,
  frame_advance,
  screenshot,
  mute,
  volume_down,
  volume_up
};
constexpr int hotkey_action_count = 15;

// The order of the Controls page's Shortcuts table: states, then pausing and the speeds, then the
// picture and the sound.
constexpr std::array<HotkeyAction, hotkey_action_count> shortcut_rows = {
    HotkeyAction::save_state,    HotkeyAction::save_new_slot, HotkeyAction::load_state,
    HotkeyAction::slot_prev,     HotkeyAction::slot_next,     HotkeyAction::pause,
    HotkeyAction::frame_advance, HotkeyAction::fast_forward,  HotkeyAction::fast_forward_toggle,
    HotkeyAction::slow_motion,   HotkeyAction::rewind,        HotkeyAction::screenshot,
    HotkeyAction::mute,          HotkeyAction::volume_down,   HotkeyAction::volume_up};

const char* button_name(GbaButton button);             // "A" ... "L", also the settings key suffix
const char* action_key_name(HotkeyAction action);      // "save_state" ... "volume_up"
const char* action_display_name(HotkeyAction action);  // "Save state" ... "Volume up"

// The order the settings file and the remap flow walk the buttons in.
constexpr std::array<GbaButton, gba_button_count> remap_order = {
    GbaButton::Up, GbaButton::Down, GbaButton::Left, GbaButton::Right,  GbaButton::A,
    GbaButton::B,  GbaButton::L,    GbaButton::R,    GbaButton::Select, GbaButton::Start};

using Chord = std::vector<InputElement>;  // every element must be held

// The input settings' ranges and defaults, as the settings registry has them.
constexpr int deadzone_min = settings::deadzone.min, deadzone_max = settings::deadzone.max,
              deadzone_default = settings::deadzone.fallback;
constexpr int turbo_rate_min = settings::turbo_rate.min, turbo_rate_max = settings::turbo_rate.max,
              turbo_rate_default = settings::turbo_rate.fallback;
constexpr std::uint16_t turbo_buttons_default = settings::turbo_buttons.fallback;

struct BindingSet {
  std::array<std::vector<InputElement>, gba_button_count> buttons;  // any one presses the button
  std::array<std::vector<Chord>, hotkey_action_count> hotkeys;      // any one chord fires
  int deadzone = deadzone_default;                                  // percent
  bool turbo = settings::turbo.fallback;
  int turbo_rate = turbo_rate_default;                  // presses per second
  std::uint16_t turbo_buttons = turbo_buttons_default;  // bits of the GBA key register

  std::vector<InputElement>& of(GbaButton b) { return buttons[static_cast<int>(b)]; }
  const std::vector<InputElement>& of(GbaButton b) const { return buttons[static_cast<int>(b)]; }
  std::vector<Chord>& of(HotkeyAction a) { return hotkeys[static_cast<int>(a)]; }
  const std::vector<Chord>& of(HotkeyAction a) const { return hotkeys[static_cast<int>(a)]; }

  bool operator==(const BindingSet&) const = default;

  // Axis threshold in SDL units: beyond it (strictly) an axis counts as pressed.
  int axis_threshold() const { return deadzone * 32767 / 100; }
};

BindingSet default_bindings();

// Keys a GBA button never takes (Escape, F1-F12) and keys a hotkey never takes (Escape, F1
// and F11, which open the menu and switch fullscreen).
bool reserved_for_button(const InputElement& element);
bool reserved_for_hotkey(const InputElement& element);

// One element: "key:X", "pad:a", "axis:leftx-", "joy:button3", "joy:axis1+", "joy:hat0up",
// "mouse:middle". An element that cannot be written is "?"; parsing fails on anything unknown.
std::string format_element(const InputElement& element);
std::optional<InputElement> parse_element(std::string_view text);

// A button's list: alternatives joined by " | "; "none" for an empty list. Unknown and
// reserved elements are skipped, duplicates dropped.
std::string format_button_list(const std::vector<InputElement>& list);
std::vector<InputElement> parse_button_list(std::string_view text);

// A hotkey's list: alternatives joined by " | ", the elements of a chord by "+". A chord
// holding an unknown or reserved element is dropped whole: firing on part of it would act on
// fewer buttons than the player chose.
std::string format_hotkey_list(const std::vector<Chord>& list);
std::vector<Chord> parse_hotkey_list(std::string_view text);

// "A, B" from a mask and back. Parsing matches names without regard to case; a text that names no
// button ("", "none") is no button.
std::string format_turbo_buttons(std::uint16_t mask);
std::uint16_t parse_turbo_buttons(std::string_view text);

// The GBA button that `element` presses, if any.
std::optional<GbaButton> button_using(const BindingSet& set, const InputElement& element);
// One press never both moves the game and fires a hotkey: a hotkey alternative that is a lone
// element a GBA button also uses is dropped (the button keeps it). Returns how many were dropped.
int drop_hotkeys_on_game_buttons(BindingSet& set);

// Reads every input key over the defaults (dropping hotkeys on game buttons). On the first start (no input key stored
// yet) the defaults are written once.
BindingSet load_bindings(const SettingsIO& io);
void save_bindings(const SettingsIO& io, const BindingSet& set);
bool any_input_key_stored(const SettingsIO& io);

}  // namespace quillmere
