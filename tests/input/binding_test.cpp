/*
 * Checks the written form of input bindings and how a whole set of them is kept in the settings.
 * Single elements, button lists, hotkey lists and turbo masks are turned into text and read back,
 * first for sound input and then for damaged input. The later tests load and save a BindingSet
 * through an in-memory settings store, where a missing key stands for the default. That link
 * matters to both halves: saving compares with the defaults, and loading lays the stored text over
 * them.
 */
#include "input/binding.h"

#include "support/memory_settings.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace quillmere {
namespace {

// These helpers fill an element's kind, code and direction. Keys and buttons keep direction 0; an
// axis needs -1 or 1, because each half of its travel is an input of its own.
InputElement key(SDL_Scancode code) { return {ElementKind::key, code, 0}; }
InputElement pad(SDL_GamepadButton b) { return {ElementKind::pad_button, b, 0}; }
InputElement axis(SDL_GamepadAxis a, int dir) { return {ElementKind::pad_axis, a, dir}; }

TEST(BindingGrammar, EveryKindOfElementRoundTrips) {
  // Codes without a name are written as plain numbers, such as scancode 300 and mouse button 7. A
  // hat's direction is SDL's bit value, so 8 on hat 1 is "hat1left". The keypad names hold "|" and
  // "+", the very signs that separate list entries and chord parts, and come back in the list
  // tests below.
  const struct {
    InputElement element;
    const char* text;
  } cases[] = {
      {key(SDL_SCANCODE_X), "key:X"},
      {key(SDL_SCANCODE_RETURN), "key:Return"},
      {key(SDL_SCANCODE_GRAVE), "key:`"},
      {key(SDL_SCANCODE_KP_VERTICALBAR), "key:Keypad |"},
      {key(SDL_SCANCODE_KP_DBLVERTICALBAR), "key:Keypad ||"},
      {key(SDL_SCANCODE_KP_PLUS), "key:Keypad +"},
      {{ElementKind::key, 300, 0}, "key:300"},  // a scancode SDL has no name for
      {pad(SDL_GAMEPAD_BUTTON_SOUTH), "pad:a"},
      {pad(SDL_GAMEPAD_BUTTON_LEFT_PADDLE2), "pad:paddle4"},
      {axis(SDL_GAMEPAD_AXIS_LEFTX, -1), "axis:leftx-"},
      {axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 1), "axis:righttrigger+"},
      {{ElementKind::joy_button, 12, 0}, "joy:button12"},
      {{ElementKind::joy_axis, 3, -1}, "joy:axis3-"},
      {{ElementKind::joy_hat, 1, 8}, "joy:hat1left"},
      {{ElementKind::mouse_button, SDL_BUTTON_MIDDLE, 0}, "mouse:middle"},
      {{ElementKind::mouse_button, SDL_BUTTON_X2, 0}, "mouse:x2"},
      {{ElementKind::mouse_button, 7, 0}, "mouse:7"},
  };
  // Comparing in both directions pins down one exact spelling per element, so text already saved
  // by a user keeps its meaning.
  for (const auto& c : cases) {
    EXPECT_EQ(format_element(c.element), c.text);
    EXPECT_EQ(parse_element(c.text), c.element) << c.text;
  }
}

TEST(BindingGrammar, ParsingIsForgivingAboutCaseAndBlanks) {
  // Blanks around the text and after the colon are ignored, and so is case. In the last line "UP"
  // becomes hat bit 1, SDL_HAT_UP.
  EXPECT_EQ(parse_element("  KEY:  x "), key(SDL_SCANCODE_X));
  EXPECT_EQ(parse_element("Pad:LeftShoulder"), pad(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER));
  EXPECT_EQ(parse_element("JOY:Hat0UP"), (InputElement{ElementKind::joy_hat, 0, 1}));
}

TEST(BindingGrammar, DamagedElementsDoNotParse) {
  // Scancodes stop below 512 in SDL, so "key:512" is refused although "key:300" above is fine. An
  // axis without a sign, a joystick button without a number and a button number that is far too
  // large are refused as well, and mouse buttons count from 1, so 0 is none.
  for (const char* text : {"", "x", "key:", "key:NoSuchKey", "key:9999", "key:512", "pad:nosuch", "axis:leftx",
                           "axis:nosuch+", "joy:button", "joy:buttonx", "joy:axis2", "joy:hat0north",
                           "joy:button99999999", "mouse:0", "mouse:left", "wheel:up"})
    EXPECT_FALSE(parse_element(text).has_value()) << text;
}

TEST(BindingGrammar, ElementsThatCannotBeWrittenAreQuestionMarks) {
  // Hat value 3 is up (1) and right (2) together, which has no single name. The other two fail on
  // an unknown button code and on an axis with direction 0, for which there is no sign to write.
  EXPECT_EQ(format_element({ElementKind::joy_hat, 0, 3}), "?");
  EXPECT_EQ(format_element({ElementKind::pad_button, 99, 0}), "?");
  EXPECT_EQ(format_element({ElementKind::pad_axis, 0, 0}), "?");
  // The "?" keeps its place in the list, and reading skips it again, as the damaged list in the
  // next test shows.
  EXPECT_EQ(format_button_list({key(SDL_SCANCODE_X), {ElementKind::joy_hat, 0, 3}}), "key:X | ?");
}

TEST(BindingGrammar, ButtonLists) {
  // A bar inside a key name must not end the entry: "key:Keypad | | key:Keypad || | key:Y" holds
  // three keys. Reserved keys vanish from a button list without harming their neighbours, so of
  // F1, Escape, F12 and Z just Z is left.
  const struct {
    const char* text;
    std::vector<InputElement> expected;
  } cases[] = {
      {"none", {}},
      {" NoNe ", {}},
      {"key:X | pad:a", {key(SDL_SCANCODE_X), pad(SDL_GAMEPAD_BUTTON_SOUTH)}},
      // damaged parts skipped, the good ones on both sides kept, duplicates dropped
      {"key:X | garbage | ? | pad:a | KEY:x", {key(SDL_SCANCODE_X), pad(SDL_GAMEPAD_BUTTON_SOUTH)}},
      {"key:X|pad:a", {key(SDL_SCANCODE_X), pad(SDL_GAMEPAD_BUTTON_SOUTH)}},
      // menu and fullscreen keys never reach a GBA button
      {"key:F1 | key:Escape | key:F12 | key:Z", {key(SDL_SCANCODE_Z)}},
      {"key:Keypad | | key:Keypad || | key:Y",
       {key(SDL_SCANCODE_KP_VERTICALBAR), key(SDL_SCANCODE_KP_DBLVERTICALBAR), key(SDL_SCANCODE_Y)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_button_list(c.text), c.expected) << c.text;
    // The second trip starts from the expected list, since the text of a case may be damaged or
    // loosely spaced and would not come back the same.
    EXPECT_EQ(parse_button_list(format_button_list(c.expected)), c.expected);
  }
  EXPECT_EQ(format_button_list({}), "none");
}

TEST(BindingGrammar, HotkeyLists) {
  const InputElement back = pad(SDL_GAMEPAD_BUTTON_BACK), rb = pad(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
  // Here "|" separates alternatives and "+" joins the parts of one chord. In
  // "axis:lefttrigger++pad:a" the first plus is the axis direction and the second joins the parts;
  // "Keypad +" followed by a joining plus works the same way. Shortening a damaged chord would be
  // dangerous: "pad:back+pad:nosuch" would turn into a shortcut on Back alone.
  const struct {
    const char* text;
    std::vector<Chord> expected;
  } cases[] = {
      {"none", {}},
      {"key:F5", {{key(SDL_SCANCODE_F5)}}},  // only F1, F11 and Esc are kept from hotkeys
      {"key:F1 | key:F11 | key:Escape | key:F9", {{key(SDL_SCANCODE_F9)}}},
      {"pad:back+pad:rightshoulder | key:PageUp", {{back, rb}, {key(SDL_SCANCODE_PAGEUP)}}},
      {"pad:back + pad:rightshoulder", {{back, rb}}},
      // a chord with a damaged or reserved part is dropped whole, not shortened
      {"pad:back+pad:nosuch | key:F9", {{key(SDL_SCANCODE_F9)}}},
      {"key:F1+pad:a", {}},
      {"axis:lefttrigger++pad:a", {{axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 1), pad(SDL_GAMEPAD_BUTTON_SOUTH)}}},
      {"key:Keypad ++key:Keypad +/-", {{key(SDL_SCANCODE_KP_PLUS), key(SDL_SCANCODE_KP_PLUSMINUS)}}},
      {"pad:back+pad:rightshoulder | pad:back+pad:rightshoulder", {{back, rb}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_hotkey_list(c.text), c.expected) << c.text;
    EXPECT_EQ(parse_hotkey_list(format_hotkey_list(c.expected)), c.expected) << c.text;
  }
  EXPECT_EQ(format_hotkey_list({{back, rb}, {key(SDL_SCANCODE_PAGEUP)}}), "pad:back+pad:rightshoulder | key:PageUp");
}

TEST(BindingGrammar, TurboButtons) {
  // Each button has one bit: A is 0x1, B 0x2, R 0x100 and L 0x200, so "a ,  r" gives 0x101.
  // Unknown names add nothing and leave the others standing, and 0x3ff is the mask with all ten
  // buttons.
  EXPECT_EQ(format_turbo_buttons(0x3), "A, B");
  EXPECT_EQ(parse_turbo_buttons("a ,  r"), 0x101);
  EXPECT_EQ(parse_turbo_buttons(""), 0);
  EXPECT_EQ(parse_turbo_buttons("L, nonsense"), 0x200);
  EXPECT_EQ(parse_turbo_buttons("nonsense"), 0);
  EXPECT_EQ(parse_turbo_buttons("none"), 0);
  EXPECT_EQ(parse_turbo_buttons(format_turbo_buttons(0x3ff)), 0x3ff);
}

TEST(BindingSettings, DefaultsAreNeverStored) {
  test::MemorySettings settings;
  // An empty store loads as the defaults, and saving those defaults must leave it empty. If they
  // were written out, a later change to a default would not reach people who never touched their
  // bindings.
  EXPECT_EQ(load_bindings(settings.io()), default_bindings());
  save_bindings(settings.io(), default_bindings());
  EXPECT_TRUE(settings.values->empty()) << "a first start writes nothing";
  // The defaults are compared in their written form, so changing one shows up here as a readable
  // difference.
  const BindingSet defaults = default_bindings();
  EXPECT_EQ(format_button_list(defaults.of(GbaButton::A)), "key:X | pad:a | pad:y");
  EXPECT_EQ(format_button_list(defaults.of(GbaButton::Select)), "key:Backspace | key:Right Shift | pad:back");
  EXPECT_EQ(format_button_list(defaults.of(GbaButton::R)), "key:S | pad:rightshoulder | axis:righttrigger+");
  EXPECT_EQ(format_hotkey_list(defaults.of(HotkeyAction::save_state)), "key:PageUp | pad:back+pad:rightshoulder");
  EXPECT_EQ(format_hotkey_list(defaults.of(HotkeyAction::fast_forward_toggle)), "none");
  EXPECT_EQ(format_hotkey_list(defaults.of(HotkeyAction::rewind)), "key:` | pad:leftstick");
  EXPECT_EQ(format_turbo_buttons(defaults.turbo_buttons), "A, B");
}

// A press never both moves the game and fires a shortcut: no default key or one-button shortcut is
// shared, and none takes a key kept for the menu or fullscreen.
TEST(BindingSettings, DefaultShortcutsClashWithNothing) {
  const BindingSet defaults = default_bindings();
  // Starts with the elements bound to the game's buttons. Each one-part shortcut is then checked
  // against the list and added to it, so two shortcuts sharing a key are caught as well as a
  // shortcut sharing one with the game.
  std::vector<InputElement> used;
  for (const auto& list : defaults.buttons) used.insert(used.end(), list.begin(), list.end());
  for (int a = 0; a < hotkey_action_count; ++a) {
    for (const Chord& chord : defaults.hotkeys[std::size_t(a)]) {
      // The reserved check covers chords too and therefore comes before the skip below.
      for (const InputElement& e : chord) EXPECT_FALSE(reserved_for_hotkey(e)) << action_key_name(HotkeyAction(a));
      if (chord.size() != 1) continue;  // the pad's chords with Back are presses of their own
      EXPECT_EQ(std::count(used.begin(), used.end(), chord[0]), 0)
          << action_key_name(HotkeyAction(a)) << " shares " << format_element(chord[0]);
      used.push_back(chord[0]);
    }
  }
  EXPECT_EQ(format_hotkey_list(defaults.of(HotkeyAction::pause)), "key:P | pad:back+pad:start");
  EXPECT_EQ(format_hotkey_list(defaults.of(HotkeyAction::frame_advance)), "key:[ | pad:back+pad:dpdown");
  EXPECT_EQ(format_hotkey_list(defaults.of(HotkeyAction::screenshot)), "key:F12 | pad:misc1");
  EXPECT_EQ(format_hotkey_list(defaults.of(HotkeyAction::volume_up)), "key:=");
}

TEST(BindingSettings, OnlyChangesAreStoredInOneWrite) {
  test::MemorySettings settings;
  int writes = 0;
  SettingsIO io = settings.io();
  // The original function is copied before io.apply is replaced. The wrapper calls this copy;
  // calling io.apply from inside it would call the wrapper itself without end.
  const auto apply = io.apply;
  io.set = [&](const std::string&, const std::string&) { ADD_FAILURE() << "one key at a time"; };
  io.apply = [&](const SettingChanges& changes) {
    ++writes;
    apply(changes);
  };
  BindingSet set = default_bindings();
  // An emptied list has to be stored as "none", because a missing key would bring the default
  // buttons back on the next load.
  set.of(GbaButton::L) = {};
  set.turbo = true;
  save_bindings(io, set);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(*settings.values, (std::map<std::string, std::string>{{"input.L", "none"}, {"input.turbo", "true"}}));
  EXPECT_EQ(load_bindings(io), set);
  save_bindings(io, set);
  EXPECT_EQ(writes, 1) << "nothing changed, nothing written";
  // Returning to the defaults is a change too: both stored keys go in a single write, which brings
  // the count to 2.
  save_bindings(io, default_bindings());
  EXPECT_EQ(writes, 2);
  EXPECT_TRUE(settings.values->empty()) << "back to the defaults removes the keys";
}

TEST(BindingSettings, StoredValuesOverTheDefaults) {
  const BindingSet defaults = default_bindings();
  // An empty value means different things by key: for input.A it keeps the default, for
  // input.turbo.buttons it means no buttons. A list with nothing readable in it is an empty list,
  // not the default. Numbers are held to 5 to 95 for the dead zone and 1 to 5 for the turbo rate,
  // so 200 becomes 95, even a value too large for 32 bits ends at the limit, and "50%" is no
  // number and gives 40.
  const struct {
    const char* key;
    const char* value;
    std::function<bool(const BindingSet&)> check;
  } cases[] = {
      {"input.A", "none", [](const BindingSet& s) { return s.of(GbaButton::A).empty(); }},
      {"input.A", "", [&](const BindingSet& s) { return s.of(GbaButton::A) == defaults.of(GbaButton::A); }},
      {"input.A", "garbage", [](const BindingSet& s) { return s.of(GbaButton::A).empty(); }},
      {"input.Start", "key:F1 | key:Space",
       [](const BindingSet& s) { return s.of(GbaButton::Start) == std::vector{key(SDL_SCANCODE_SPACE)}; }},
      {"input.hotkey.save_state", "key:F5",
       [](const BindingSet& s) {
         return s.of(HotkeyAction::save_state) == std::vector<Chord>{{key(SDL_SCANCODE_F5)}};
       }},
      {"input.deadzone", "200", [](const BindingSet& s) { return s.deadzone == 95; }},
      {"input.deadzone", "2", [](const BindingSet& s) { return s.deadzone == 5; }},
      {"input.deadzone", "-99999999999", [](const BindingSet& s) { return s.deadzone == 5; }},
      {"input.deadzone", "50%", [](const BindingSet& s) { return s.deadzone == 40; }},
      {"input.turbo", "yes", [](const BindingSet& s) { return s.turbo; }},
      {"input.turbo", "Yes", [](const BindingSet& s) { return !s.turbo; }},
      {"input.turbo.rate", "9", [](const BindingSet& s) { return s.turbo_rate == 5; }},
      {"input.turbo.rate", "0", [](const BindingSet& s) { return s.turbo_rate == 1; }},
      {"input.turbo.rate", "fast", [](const BindingSet& s) { return s.turbo_rate == 5; }},
      {"input.turbo.buttons", "", [](const BindingSet& s) { return s.turbo_buttons == 0; }},
      {"input.turbo.buttons", "none", [](const BindingSet& s) { return s.turbo_buttons == 0; }},
  };
  for (const auto& c : cases) {
    // A fresh store for each case keeps one case's value from reaching the next.
    test::MemorySettings settings;
    (*settings.values)[c.key] = c.value;
    EXPECT_TRUE(c.check(load_bindings(settings.io()))) << c.key << " = " << c.value;
  }
}

// No default hotkey is a lone key or button a game button also uses, so loading never drops one.
TEST(BindingSettings, NoDefaultHotkeyClashesWithAGameButton) {
  BindingSet set = default_bindings();
  // The call edits the set it is given and returns how many hotkeys it removed, so both the count
  // and the set are checked.
  EXPECT_EQ(drop_hotkeys_on_game_buttons(set), 0);
  EXPECT_EQ(set, default_bindings());
}

TEST(BindingSettings, SaveAndLoadRoundTrip) {
  // Values equal to the defaults are not stored, so a field left alone would pass without being
  // written at all. The test therefore changes bindings of several kinds, an emptied list among
  // them, and each dead zone and turbo field.
  BindingSet set = default_bindings();
  set.of(GbaButton::Right) = {key(SDL_SCANCODE_D), {ElementKind::joy_hat, 0, 2}};
  set.of(GbaButton::L) = {};
  set.of(HotkeyAction::fast_forward_toggle) = {{pad(SDL_GAMEPAD_BUTTON_BACK), axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 1)}};
  set.deadzone = 17;
  set.turbo = true;
  set.turbo_rate = 3;
  set.turbo_buttons = 0x300;
  test::MemorySettings settings;
  save_bindings(settings.io(), set);
  EXPECT_EQ(load_bindings(settings.io()), set);
}

}  // namespace
}  // namespace quillmere
