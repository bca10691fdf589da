/*
 * Checks the names shown to the player for bindings, as opposed to the spelling kept in the
 * settings. One test names single elements for a given controller type; the other joins those
 * names into the text of a button or hotkey, filtered by column. No device is needed, because the
 * controller type is passed in.
 */
#include "input/binding_text.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(BindingText, NamesFollowTheControllerFamily) {
  const InputElement south{ElementKind::pad_button, SDL_GAMEPAD_BUTTON_SOUTH, 0};
  const InputElement back{ElementKind::pad_button, SDL_GAMEPAD_BUTTON_BACK, 0};
  const InputElement rb{ElementKind::pad_button, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, 0};
  const InputElement lt{ElementKind::pad_axis, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 1};
  // The same element changes its name with the pad: the south button is "A Button" without a pad
  // and "Cross" on a PS5 one. Joystick numbers are shown from 1 while codes start at 0, so button
  // 0 reads "Joystick Button 1" and axis 2 "Joystick Axis 3-"; mouse buttons keep their number.
  // Hat value 4 is down, but 5 is up and down at once and gives "?". Codes without a name fall
  // back to their number, as in "Key 300".
  const struct {
    InputElement element;
    SDL_GamepadType type;
    const char* text;
  } cases[] = {
      {south, SDL_GAMEPAD_TYPE_UNKNOWN, "A Button"},  // no pad: Xbox names
      {south, SDL_GAMEPAD_TYPE_PS5, "Cross"},
      {back, SDL_GAMEPAD_TYPE_XBOXONE, "Back Button"},
      {back, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, "Minus Button"},
      {back, SDL_GAMEPAD_TYPE_PS4, "Share Button"},
      {rb, SDL_GAMEPAD_TYPE_PS3, "R1"},
      {rb, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, "R Button"},
      {lt, SDL_GAMEPAD_TYPE_XBOX360, "Left Trigger"},
      {lt, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, "ZL Button"},
      {lt, SDL_GAMEPAD_TYPE_PS5, "L2"},
      {{ElementKind::pad_axis, SDL_GAMEPAD_AXIS_LEFTY, -1}, SDL_GAMEPAD_TYPE_UNKNOWN, "Left Stick Up"},
      {{ElementKind::pad_button, SDL_GAMEPAD_BUTTON_MISC3, 0}, SDL_GAMEPAD_TYPE_UNKNOWN, "Extra Button 3"},
      {{ElementKind::pad_button, 40, 0}, SDL_GAMEPAD_TYPE_UNKNOWN, "Controller Button 40"},
      {{ElementKind::key, SDL_SCANCODE_RETURN, 0}, SDL_GAMEPAD_TYPE_UNKNOWN, "Enter"},
      {{ElementKind::key, SDL_SCANCODE_UP, 0}, SDL_GAMEPAD_TYPE_UNKNOWN, "Up Arrow"},
      {{ElementKind::key, SDL_SCANCODE_Z, 0}, SDL_GAMEPAD_TYPE_UNKNOWN, "Z"},
      {{ElementKind::key, 300, 0}, SDL_GAMEPAD_TYPE_UNKNOWN, "Key 300"},
      {{ElementKind::joy_button, 0, 0}, SDL_GAMEPAD_TYPE_UNKNOWN, "Joystick Button 1"},
      {{ElementKind::joy_axis, 2, -1}, SDL_GAMEPAD_TYPE_UNKNOWN, "Joystick Axis 3-"},
      {{ElementKind::joy_hat, 0, 4}, SDL_GAMEPAD_TYPE_UNKNOWN, "Joystick Hat 1 Down"},
      {{ElementKind::joy_hat, 0, 5}, SDL_GAMEPAD_TYPE_UNKNOWN, "?"},
      {{ElementKind::mouse_button, 2, 0}, SDL_GAMEPAD_TYPE_UNKNOWN, "Middle Mouse Button"},
      {{ElementKind::mouse_button, 5, 0}, SDL_GAMEPAD_TYPE_UNKNOWN, "Mouse Button 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(element_text(c.element, c.type), c.text) << c.text;
}

TEST(BindingText, ColumnsSplitKeyboardFromControllers) {
  const BindingSet set = default_bindings();
  const auto none = SDL_GAMEPAD_TYPE_UNKNOWN;
  // Commas separate alternatives, while " + " joins the parts of one chord.
  EXPECT_EQ(button_text(set, GbaButton::A, column_all, none), "X, A Button, Y Button");
  EXPECT_EQ(button_text(set, GbaButton::A, column_keyboard, none), "X");
  EXPECT_EQ(button_text(set, GbaButton::A, column_controller, none), "A Button, Y Button");
  EXPECT_EQ(hotkey_text(set, HotkeyAction::save_state, column_all, none), "Page Up, Back Button + Right Bumper");
  // A chord goes into a column as a whole, so the pad's pair stays together once Page Up is
  // filtered out.
  EXPECT_EQ(hotkey_text(set, HotkeyAction::save_state, column_controller, none), "Back Button + Right Bumper");
  // With nothing bound the text is "None" and not an empty string.
  EXPECT_EQ(hotkey_text(set, HotkeyAction::fast_forward_toggle, column_all, none), "None");
}

}  // namespace
}  // namespace quillmere
