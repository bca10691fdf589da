/*
 * Drives an InputSystem with made-up key events and virtual pads and checks what reaches the game
 * and which hotkeys fire. The fixture's handlers append to the string "fired", so its content
 * shows both which shortcuts ran and in what order. Pad changes take effect through pump(), after
 * which gba_mask() gives the buttons the game sees. Tests that change a setting call reload()
 * before they rely on it.
 */
#include "support/virtual_pads.h"

#include "input/key_mask.h"

#include <filesystem>
#include <fstream>

namespace quillmere {
namespace {

using test::InputTest;
using test::VirtualPad;

constexpr std::uint16_t A = key_bit(GbaButton::A), Select = key_bit(GbaButton::Select), R = key_bit(GbaButton::R);
constexpr std::uint16_t Right = key_bit(GbaButton::Right), Left = key_bit(GbaButton::Left);

TEST_F(InputTest, KeysPressButtonsAndOppositesCancel) {
  key_event(SDL_SCANCODE_X, true);
  EXPECT_EQ(input->gba_mask(), A);
  // With both directions held neither reaches the game, and A is not affected. Letting go of Left
  // brings back Right, which was held all along.
  key_event(SDL_SCANCODE_LEFT, true);
  key_event(SDL_SCANCODE_RIGHT, true);
  EXPECT_EQ(input->gba_mask(), A);
  key_event(SDL_SCANCODE_LEFT, false);
  EXPECT_EQ(input->gba_mask(), A | Right);
}

TEST_F(InputTest, ARebindingInTheSettingsTakesEffectOnReload) {
  (*settings.values)["input.Right"] = "key:D";
  // The stored list replaces the default one, so the right arrow does nothing afterwards and D
  // takes its place.
  input->reload();
  key_event(SDL_SCANCODE_RIGHT, true);
  EXPECT_EQ(input->gba_mask(), 0);
  key_event(SDL_SCANCODE_D, true);
  EXPECT_EQ(input->gba_mask(), Right);
}

TEST_F(InputTest, KeyHotkeysFireOncePerPress) {
  EXPECT_TRUE(key_event(SDL_SCANCODE_PAGEUP, true));
  key_event(SDL_SCANCODE_PAGEUP, true, true);  // a repeat does not fire again
  key_event(SDL_SCANCODE_PAGEUP, false);
  key_event(SDL_SCANCODE_F9, true);
  key_event(SDL_SCANCODE_PAGEDOWN, true);
  key_event(SDL_SCANCODE_F6, true);
  key_event(SDL_SCANCODE_F7, true);
  EXPECT_FALSE(key_event(SDL_SCANCODE_K, true));  // bound to nothing
  // Page Up appears once despite the repeat, and K adds nothing.
  EXPECT_EQ(fired, "save;new;load;slot-1;slot1;");
}

TEST_F(InputTest, PauseScreenshotAndSoundKeysFireTheirHandlers) {
  // The handlers are replaced as a group, with just the five needed here filled in. Minus and
  // equals share one handler and differ in the step, -1 or 1.
  HotkeyHandlers handlers;
  handlers.toggle_pause = [this] { fired += "pause;"; };
  handlers.frame_advance = [this] { fired += "step;"; };
  handlers.screenshot = [this] { fired += "shot;"; };
  handlers.toggle_mute = [this] { fired += "mute;"; };
  handlers.change_volume = [this](int step) { fired += "volume" + std::to_string(step) + ";"; };
  input->set_handlers(handlers);
  for (SDL_Scancode key : {SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_F12, SDL_SCANCODE_M,
                           SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS}) {
    EXPECT_TRUE(key_event(key, true)) << SDL_GetScancodeName(key);
    key_event(key, false);
  }
  EXPECT_EQ(fired, "pause;step;shot;mute;volume-1;volume1;");
  // Slow motion acts while held, like fast forward.
  EXPECT_FALSE(input->action_held(HotkeyAction::slow_motion));
  key_event(SDL_SCANCODE_Q, true);
  // A held action is asked for and has no handler to call, so "fired" stays as it was.
  EXPECT_TRUE(input->action_held(HotkeyAction::slow_motion));
  EXPECT_EQ(fired, "pause;step;shot;mute;volume-1;volume1;");
}

TEST_F(InputTest, EventsTheApplicationHandledDoNotFire) {
  SDL_Event event{};
  event.type = SDL_EVENT_KEY_DOWN;
  event.key.scancode = SDL_SCANCODE_PAGEUP;
  // The second argument says the application has already used the event, so a bound key neither
  // fires nor counts as taken.
  EXPECT_FALSE(input->handle_event(event, true));
  EXPECT_EQ(fired, "");
}

TEST_F(InputTest, FastForwardToggleAndHeldActions) {
  (*settings.values)["input.hotkey.fast_forward_toggle"] = "key:T";
  input->reload();
  key_event(SDL_SCANCODE_T, true);
  EXPECT_TRUE(input->fast_forward_toggled());
  EXPECT_EQ(input->take_notice(), "Fast forward on");
  key_event(SDL_SCANCODE_T, false);
  key_event(SDL_SCANCODE_T, true);
  EXPECT_FALSE(input->fast_forward_toggled());
  EXPECT_EQ(input->take_notice(), "Fast forward off");
  // Taking a notice also clears it, so each message is shown once.
  EXPECT_EQ(input->take_notice(), "");
  // Leaving the game turns a toggled fast forward off; the next press turns it on again.
  key_event(SDL_SCANCODE_T, false);
  key_event(SDL_SCANCODE_T, true);
  // The key is still down at this point. It has to be released and pressed again before the toggle
  // comes back on.
  input->turn_off_fast_forward_toggle();
  EXPECT_FALSE(input->fast_forward_toggled());
  key_event(SDL_SCANCODE_T, false);
  key_event(SDL_SCANCODE_T, true);
  EXPECT_TRUE(input->fast_forward_toggled());

  EXPECT_FALSE(input->action_held(HotkeyAction::fast_forward));
  // Tab is marked as held without any event being sent: held actions follow the state of the keys,
  // not their presses.
  keys.insert(SDL_SCANCODE_TAB);
  EXPECT_TRUE(input->action_held(HotkeyAction::fast_forward));
  EXPECT_FALSE(input->action_held(HotkeyAction::rewind));
}

TEST_F(InputTest, TheMenusInstanceFiresNoHotkeys) {
  // The false turns hotkeys off for this instance. Both ways in are tried, a key press and a held
  // key, and neither may work.
  InputSystem menu_input(settings.io(), false);
  watch(menu_input);
  keys.insert(SDL_SCANCODE_TAB);
  SDL_Event event{};
  event.type = SDL_EVENT_KEY_DOWN;
  event.key.scancode = SDL_SCANCODE_PAGEUP;
  EXPECT_FALSE(menu_input.handle_event(event, false));
  EXPECT_FALSE(menu_input.action_held(HotkeyAction::fast_forward));
  EXPECT_EQ(fired, "");
}

TEST_F(InputTest, InputsHeldWhenTheMenuClosesStayOutUntilReleased) {
  auto pad = plug();
  key_event(SDL_SCANCODE_RETURN, true);
  pad->button(SDL_GAMEPAD_BUTTON_SOUTH, true);
  pump();
  // Enter and the south button are down now, as when a menu entry has just been chosen with them.
  // They stay out of the mask until released, and the next press counts as usual.
  input->suppress_held_inputs();
  EXPECT_EQ(input->gba_mask(), 0);
  key_event(SDL_SCANCODE_RETURN, false);
  pad->button(SDL_GAMEPAD_BUTTON_SOUTH, false);
  pump();
  EXPECT_EQ(input->gba_mask(), 0);
  key_event(SDL_SCANCODE_RETURN, true);
  pad->button(SDL_GAMEPAD_BUTTON_SOUTH, true);
  pump();
  EXPECT_EQ(input->gba_mask(), A | key_bit(GbaButton::Start));
}

TEST_F(InputTest, HotplugOpensAndClosesWithoutLeavingButtonsHeld) {
  EXPECT_EQ(input->device_count(), 0);
  int changes = 0;
  input->set_on_devices_changed([&] { ++changes; });
  auto pad = plug();
  ASSERT_EQ(input->device_count(), 1);
  EXPECT_NE(input->devices()[0].gamepad, nullptr);
  EXPECT_EQ(input->take_notice(), "Controller connected: Test Pad");
  EXPECT_EQ(input->gamepads().size(), 1u);

  // The button and the stick are left pressed when the pad is pulled out. No release event is
  // simulated, so the mask has to drop to 0 through the disconnect itself.
  pad->button(SDL_GAMEPAD_BUTTON_SOUTH, true);
  pad->axis(SDL_GAMEPAD_AXIS_LEFTX, 32767);
  pump();
  EXPECT_EQ(input->gba_mask(), A | Right);

  pad->detach();
  pump();
  EXPECT_EQ(input->device_count(), 0);
  EXPECT_EQ(input->take_notice(), "Controller disconnected");
  EXPECT_EQ(input->gba_mask(), 0);
  EXPECT_EQ(changes, 2);
}

TEST_F(InputTest, ControllersPresentAtStartAreOpened) {
  VirtualPad pad;
  // This instance is made after the pad, so it must find a device that is already there.
  InputSystem later(settings.io());
  EXPECT_EQ(later.device_count(), 1);
}

TEST_F(InputTest, StickBeyondTheDeadZoneOnly) {
  auto pad = plug();
  (*settings.values)["input.deadzone"] = "50";
  input->reload();
  pad->axis(SDL_GAMEPAD_AXIS_LEFTX, -16383);  // exactly the threshold: not yet
  pump();
  EXPECT_EQ(input->gba_mask(), 0);
  // Half of the full 32767, with the fraction dropped, is 16383, and the stick has to go past
  // that. This is therefore the first value that counts as Left.
  pad->axis(SDL_GAMEPAD_AXIS_LEFTX, -16384);
  pump();
  EXPECT_EQ(input->gba_mask(), Left);
}

TEST_F(InputTest, AChordFiresOnceAndItsButtonsStayOutOfTheGame) {
  auto pad = plug();
  pad->button(SDL_GAMEPAD_BUTTON_BACK, true);
  pump();
  EXPECT_EQ(fired, "");
  pad->button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
  pump();
  EXPECT_EQ(fired, "save;");
  // Holding the chord for more frames must not save again, and neither of its buttons may show up
  // as Select or R meanwhile.
  for (int frame = 0; frame < 5; ++frame) {
    pump();
    EXPECT_EQ(input->gba_mask() & (Select | R), 0);
  }
  EXPECT_EQ(fired, "save;");
  pad->button(SDL_GAMEPAD_BUTTON_BACK, false);
  pad->button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, false);
  pump();
  // The mask is read here with both buttons up, before the next press. After that the right
  // shoulder alone is R again, and without Back it saves nothing.
  input->gba_mask();
  pad->button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
  pump();
  EXPECT_EQ(input->gba_mask(), R);
  EXPECT_EQ(fired, "save;");
}

TEST_F(InputTest, TheLargerChordWins) {
  (*settings.values)["input.hotkey.slot_next"] = "pad:rightshoulder";
  // The right shoulder now has a shortcut of its own and is also the last part of the save chord.
  // Pressing it with Back held fires the save and not the slot change as well.
  input->reload();
  auto pad = plug();
  pad->button(SDL_GAMEPAD_BUTTON_BACK, true);
  pump();
  pad->button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
  pump();
  EXPECT_EQ(fired, "save;");
}

TEST_F(InputTest, RawBindingsIgnoreInputsTheLayoutCovers) {
  (*settings.values)["input.A"] = "joy:button0";
  (*settings.values)["input.B"] = "joy:hat0up";
  input->reload();
  auto pad = plug();
  // A has no other binding left, because the stored one replaced pad:a, so a mask of 0 shows that
  // the raw button was ignored.
  pad->button(0, true);  // mapped to the south button by the pad's layout
  pump();
  EXPECT_EQ(input->gba_mask(), 0);

  // This device has no layout, so its raw inputs count. The hat is pushed to the upper left, which
  // contains up and so is enough for B.
  auto stick = plug(false);
  ASSERT_EQ(input->device_count(), 2);
  EXPECT_EQ(input->devices()[1].gamepad, nullptr);
  stick->button(0, true);
  stick->hat(0, SDL_HAT_LEFTUP);
  pump();
  EXPECT_EQ(input->gba_mask(), A | key_bit(GbaButton::B));
}

TEST_F(InputTest, RumbleReachesEveryController) {
  // The result is the number of devices that took the rumble: none yet, then both the pad and the
  // plain joystick, and one after the pad is gone.
  EXPECT_EQ(input->rumble(1000, 2000, 300), 0);
  auto pad = plug();
  auto stick = plug(false);
  EXPECT_EQ(input->rumble(1000, 2000, 300), 2);
  EXPECT_EQ(pad->rumbles, 1);
  EXPECT_EQ(pad->low, 1000);
  EXPECT_EQ(stick->high, 2000);
  EXPECT_EQ(input->rumble(0, 0, 0), 2);
  EXPECT_EQ(pad->low, 0);
  EXPECT_EQ(input->rumble(5, 5, -40), 2);  // a negative duration counts as none
  pad->detach();
  pump();
  EXPECT_EQ(input->rumble(1, 1, 10), 1);
}

TEST_F(InputTest, LayoutFileWithBrokenLinesAddsTheGoodOnes) {
  const auto file = std::filesystem::path(::testing::TempDir()) / "gamecontrollerdb.txt";
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before it is read below.
  std::ofstream(file) << "# a comment\r\n"
                         "0300000011110000222200003333ffff,Good Pad,a:b0,b:b1,leftx:a0,platform:Linux,\r\n"
                         "this line is broken\n"
                         "0300000044440000555500006666ffff,Windows Pad,a:b0,platform:Windows,\n"
                         "\n"
                         "0300000077770000888800009999ffff,Second Good,a:b0,b:b1\n";
  // The two that count are the Linux entry, despite its CRLF ending, and the last one, which names
  // no platform. The comment, the blank line, the broken line and the Windows entry add nothing,
  // and a missing file gives 0.
  EXPECT_EQ(add_gamepad_layouts(file), 2);
  EXPECT_EQ(add_gamepad_layouts(file.string() + ".missing"), 0);
}

}  // namespace
}  // namespace quillmere
