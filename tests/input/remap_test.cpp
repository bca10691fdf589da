#include "support/virtual_pads.h"

#include "input/key_mask.h"

namespace quillmere {
namespace {

using test::InputTest;

InputElement key(SDL_Scancode code) { return {ElementKind::key, code, 0}; }
// Tests that use this helper call their controller something other than pad, since a local of that
// name would hide the function.
InputElement pad(SDL_GamepadButton b) { return {ElementKind::pad_button, b, 0}; }

TEST_F(InputTest, CapturingAKeyMovesItFromTheOtherButton) {
  input->start_remap_button(GbaButton::B, CaptureClass::any);
  EXPECT_TRUE(input->remapping());
  EXPECT_EQ(input->capture_prompt(), "Press a key or controller button for B  (now: Z, B Button, X Button)");
  key_event(SDL_SCANCODE_X, true);
  EXPECT_FALSE(input->remapping());
  EXPECT_EQ(input->bindings().of(GbaButton::B).front(), key(SDL_SCANCODE_X));
  EXPECT_EQ(input->bindings().of(GbaButton::B).size(), 3u);  // Z replaced, the pad buttons kept
  EXPECT_EQ(input->button_text(GbaButton::A, column_keyboard), "None");
  EXPECT_EQ(input->take_notice(), "Controls saved: X no longer presses A.");
  EXPECT_EQ(settings.values->at("input.B"), "key:X | pad:b | pad:x");
}

TEST_F(InputTest, NoInputReachesTheGameWhileRemapping) {
  keys.insert(SDL_SCANCODE_X);
  keys.insert(SDL_SCANCODE_TAB);
  input->start_remap_button(GbaButton::A, CaptureClass::controller);
  EXPECT_EQ(input->gba_mask(), 0);
  EXPECT_FALSE(input->action_held(HotkeyAction::fast_forward));
  key_event(SDL_SCANCODE_PAGEUP, true);  // wrong class: ignored, and no hotkey fires
  key_event(SDL_SCANCODE_F5, true);
  EXPECT_TRUE(input->remapping());
  EXPECT_EQ(fired, "");
}

TEST_F(InputTest, RebindAllWalksEveryButtonAndEscKeeps) {
  const BindingSet before = input->bindings();
  input->start_rebind_all();
  EXPECT_EQ(input->take_notice(), "Rebinding controls. Esc keeps the current binding.");
  EXPECT_EQ(input->capturing_button(), GbaButton::Up);
  key_event(SDL_SCANCODE_I, true);
  EXPECT_EQ(input->capturing_button(), GbaButton::Down);
  key_event(SDL_SCANCODE_F3, true);  // function keys are ignored
  for (int step = 0; step < 9; ++step) {
    EXPECT_TRUE(input->remapping());
    key_event(SDL_SCANCODE_ESCAPE, true);
  }
  EXPECT_FALSE(input->remapping());
  EXPECT_EQ(input->take_notice(), "Controls saved");
  BindingSet expected = before;
  expected.of(GbaButton::Up).front() = key(SDL_SCANCODE_I);
  EXPECT_EQ(input->bindings(), expected);
}

TEST_F(InputTest, AnAxisIsCapturedOnlyAfterComingToRest) {
  auto gamepad = plug();
  gamepad->axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 30000);  // held when the remap starts
  pump();
  input->start_remap_button(GbaButton::A, CaptureClass::any);
  gamepad->axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32000);
  pump();
  EXPECT_TRUE(input->remapping());
  gamepad->axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);  // a trigger at rest
  pump();
  gamepad->axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 30000);
  pump();
  EXPECT_FALSE(input->remapping());
  EXPECT_EQ(input->bindings().of(GbaButton::A).front(),
            (InputElement{ElementKind::pad_axis, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 1}));
  EXPECT_EQ(input->bindings().of(GbaButton::R).size(), 2u);  // moved away from R
}

TEST_F(InputTest, RawButtonsAndHatsOfAJoystickAreCaptured) {
  auto stick = plug(false);
  input->start_rebind_all();
  stick->button(2, true);
  pump();
  stick->hat(0, SDL_HAT_DOWN);
  pump();
  EXPECT_EQ(input->bindings().of(GbaButton::Up).front(), (InputElement{ElementKind::joy_button, 2, 0}));
  EXPECT_EQ(input->bindings().of(GbaButton::Down).front(), (InputElement{ElementKind::joy_hat, 0, SDL_HAT_DOWN}));
  input->cancel_remap();
  EXPECT_EQ(input->take_notice(), "Remap cancelled");
  EXPECT_EQ(input->bindings(), default_bindings());  // the stored set again
}

TEST_F(InputTest, ACapturedChordReplacesTheControllerShortcut) {
  auto gamepad = plug();
  input->start_capture_hotkey(HotkeyAction::load_state, CaptureClass::any);
  gamepad->button(SDL_GAMEPAD_BUTTON_BACK, true);
  pump();
  gamepad->button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
  pump();
  gamepad->button(SDL_GAMEPAD_BUTTON_SOUTH, true);  // a third button is not taken
  pump();
  gamepad->button(SDL_GAMEPAD_BUTTON_SOUTH, false);
  pump();
  EXPECT_FALSE(input->remapping());
  const std::vector<Chord> expected = {{pad(SDL_GAMEPAD_BUTTON_BACK), pad(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER)},
                                       {key(SDL_SCANCODE_PAGEDOWN)}};
  EXPECT_EQ(input->bindings().of(HotkeyAction::load_state), expected);
  // The same chord left save_state, which keeps its key.
  EXPECT_EQ(input->bindings().of(HotkeyAction::save_state), std::vector<Chord>{{key(SDL_SCANCODE_PAGEUP)}});
  EXPECT_EQ(input->take_notice(), "Load state: " + input->hotkey_text(HotkeyAction::load_state, column_controller) +
                                      ", Page Down (no longer Save state)");
  EXPECT_EQ(settings.values->at("input.hotkey.load_state"), "pad:back+pad:rightshoulder | key:PageDown");
  // The chord's buttons stay out of the game until released.
  EXPECT_EQ(input->gba_mask() & key_bit(GbaButton::Select), 0);
  EXPECT_EQ(fired, "");
}

// A key has one job. A hotkey never takes a key the game uses (the hero would walk and fast forward
// latch on); it takes a key from another hotkey, and a game button takes one from a hotkey, saying so.
TEST_F(InputTest, ClashingBindingsAreRefusedOrMovedWithANotice) {
  const BindingSet before = input->bindings();
  input->start_capture_hotkey(HotkeyAction::fast_forward_toggle, CaptureClass::any);
  key_event(SDL_SCANCODE_RIGHT, true);
  EXPECT_FALSE(input->remapping());
  EXPECT_EQ(input->take_notice(),
            "Right Arrow presses Right in the game, so it was not made Fast forward (toggle). Choose another, or give "
            "Right another binding first.");
  EXPECT_EQ(input->bindings(), before);
  EXPECT_EQ(settings.values->count("input.hotkey.fast_forward_toggle"), 0u) << "nothing stored";
  key_event(SDL_SCANCODE_RIGHT, false);

  auto gamepad = plug();
  input->start_capture_hotkey(HotkeyAction::fast_forward_toggle, CaptureClass::controller);
  gamepad->button(SDL_GAMEPAD_BUTTON_SOUTH, true);  // A, on its own
  pump();
  gamepad->button(SDL_GAMEPAD_BUTTON_SOUTH, false);
  pump();
  EXPECT_NE(input->take_notice().find("presses A in the game, so it was not made Fast forward (toggle)."),
            std::string::npos);
  EXPECT_EQ(input->bindings(), before);

  input->start_capture_hotkey(HotkeyAction::save_state, CaptureClass::keyboard);
  key_event(SDL_SCANCODE_PAGEDOWN, true);
  EXPECT_EQ(input->take_notice(),
            "Save state: " + input->hotkey_text(HotkeyAction::save_state, column_all) + " (no longer Load state)");
  EXPECT_EQ(input->hotkey_text(HotkeyAction::save_state, column_keyboard), "Page Down");
  EXPECT_EQ(input->hotkey_text(HotkeyAction::load_state, column_keyboard), "None");
  key_event(SDL_SCANCODE_PAGEDOWN, false);

  input->start_remap_button(GbaButton::L, CaptureClass::keyboard);
  key_event(SDL_SCANCODE_PAGEDOWN, true);
  EXPECT_EQ(input->take_notice(), "Controls saved: Page Down no longer does Save state.");
  EXPECT_EQ(input->hotkey_text(HotkeyAction::save_state, column_keyboard), "None");
  EXPECT_EQ(input->button_text(GbaButton::L, column_keyboard), "Page Down");
}

// A settings file that binds a game key to a hotkey as well (edited by hand, or from an older
// version): the game keeps the key, and the press never fires the hotkey.
TEST_F(InputTest, AStoredHotkeyOnAGameKeyIsDropped) {
  (*settings.values)["input.hotkey.fast_forward_toggle"] = "key:Right | key:T";
  (*settings.values)["input.hotkey.save_state"] = "key:X";
  input->reload();
  EXPECT_EQ(input->bindings().of(HotkeyAction::fast_forward_toggle), std::vector<Chord>{{key(SDL_SCANCODE_T)}});
  EXPECT_TRUE(input->bindings().of(HotkeyAction::save_state).empty());
  key_event(SDL_SCANCODE_RIGHT, true);
  key_event(SDL_SCANCODE_X, true);
  EXPECT_EQ(input->gba_mask(), key_bit(GbaButton::Right) | key_bit(GbaButton::A));
  EXPECT_FALSE(input->fast_forward_toggled());
  EXPECT_EQ(fired, "");
}

TEST_F(InputTest, HotkeyCaptureClasses) {
  auto gamepad = plug();
  input->start_capture_hotkey(HotkeyAction::save_state, CaptureClass::keyboard);
  EXPECT_EQ(input->capture_prompt(), "Press a key for Save state  (now: Page Up)");
  gamepad->button(SDL_GAMEPAD_BUTTON_SOUTH, true);  // ends the capture without change
  pump();
  EXPECT_FALSE(input->remapping());
  EXPECT_EQ(input->gba_mask(), 0);  // and the button stays out of the game
  EXPECT_EQ(input->bindings(), default_bindings());

  input->start_capture_hotkey(HotkeyAction::save_state, CaptureClass::keyboard);
  key_event(SDL_SCANCODE_F1, true);  // kept for the menu
  EXPECT_TRUE(input->remapping());
  key_event(SDL_SCANCODE_F5, true);
  EXPECT_FALSE(input->remapping());
  EXPECT_EQ(input->take_notice(), "Save state: F5, " + input->hotkey_text(HotkeyAction::save_state, column_controller));

  input->start_capture_hotkey(HotkeyAction::rewind, CaptureClass::controller);
  key_event(SDL_SCANCODE_G, true);  // any key ends a controller capture
  EXPECT_FALSE(input->remapping());
  EXPECT_EQ(input->bindings().of(HotkeyAction::rewind), default_bindings().of(HotkeyAction::rewind));
}

TEST_F(InputTest, APadLostInTheMiddleOfAChordLeavesNothingStuck) {
  auto first = plug();
  auto second = plug();
  input->start_capture_hotkey(HotkeyAction::slot_next, CaptureClass::any);
  first->button(SDL_GAMEPAD_BUTTON_BACK, true);
  pump();
  first->detach();
  pump();
  EXPECT_TRUE(input->remapping());  // still waiting, and can be finished from the other pad
  // A button the game does not use (fast forward gives it up): a lone game button is never taken.
  second->button(SDL_GAMEPAD_BUTTON_RIGHT_STICK, true);
  pump();
  second->button(SDL_GAMEPAD_BUTTON_RIGHT_STICK, false);
  pump();
  EXPECT_FALSE(input->remapping());
  EXPECT_EQ(input->bindings().of(HotkeyAction::slot_next).front(), Chord{pad(SDL_GAMEPAD_BUTTON_RIGHT_STICK)});
  EXPECT_EQ(input->gba_mask(), 0);
}

TEST_F(InputTest, ClearAndReset) {
  input->clear_button(GbaButton::A, column_keyboard);
  EXPECT_EQ(input->take_notice(), "A: " + input->button_text(GbaButton::A, column_controller));
  EXPECT_EQ(settings.values->at("input.A"), "pad:a | pad:y");
  input->clear_hotkey(HotkeyAction::save_state, column_controller);
  EXPECT_EQ(input->take_notice(), "Save state unbound");
  EXPECT_EQ(settings.values->at("input.hotkey.save_state"), "key:PageUp");
  input->clear_button(GbaButton::A, column_all);
  EXPECT_EQ(input->take_notice(), "A: None");
  EXPECT_EQ(settings.values->at("input.A"), "none");

  int saved = 0;
  input->set_on_saved([&] { ++saved; });
  input->reset_to_defaults();
  EXPECT_EQ(input->take_notice(), "Controls reset to defaults");
  EXPECT_EQ(input->bindings(), default_bindings());
  // The built-in bindings are not stored: resetting removes what was.
  EXPECT_FALSE(settings.values->contains("input.A"));
  EXPECT_FALSE(settings.values->contains("input.hotkey.save_state"));
  EXPECT_EQ(load_bindings(settings.io()), default_bindings());
  EXPECT_EQ(saved, 1);
}

}  // namespace
}  // namespace quillmere
