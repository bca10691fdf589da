// Each control of the pages writes its own key, and damaged values show as defaults without being
// written back.
#include "ui/setting_controls.h"
#include "ui/binding_tables.h"
#include "ui/turbo_buttons.h"

#include "storage/config.h"
#include "storage/settings_registry.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>

namespace quillmere {
namespace {

using test::fresh_folder;
using test::read_text;
using test::write_text;

// Collects pointers into the five page tables instead of copying the controls, so the result is
// usable only while those tables stay alive and unmoved.
std::vector<const SettingControl*> every_control() {
  std::vector<const SettingControl*> all;
  for (const auto* table : {&game_page_controls(), &display_page_controls(), &sound_page_controls(),
                            &controls_page_controls(), &cheats_page_controls()})
    for (const SettingControl& control : *table) all.push_back(&control);
  return all;
}

// A value different from the default, as the control itself would store it.
void change_away_from_default(const SettingControl& control, Config& config) {
  // A toggle flips what it shows, a slider jumps to its minimum unless it is already there, and a
  // radio or combo takes its last choice. The last rule needs tables whose default is not the last
  // choice; otherwise the EXPECT_NE checks in the next test fail.
  switch (control.kind) {
    case ControlKind::toggle: store_on(control, config, !shown_on(control, config)); break;
    case ControlKind::slider:
      store_int(control, config, shown_int(control, config) == control.min ? control.max : control.min);
      break;
    case ControlKind::radio:
    case ControlKind::combo: store_value(control, config, control.choices.back().value); break;
  }
}

// All controls share one folder, so the settings pile up from one round to the next. Each round
// can still expect a key that was missing before, because the set check requires every key to be
// unique.
TEST(SettingControls, EveryControlWritesOnlyItsOwnKeyAtOnce) {
  const auto folder = fresh_folder();
  std::set<std::string> keys;
  for (const SettingControl* control : every_control()) {
    EXPECT_TRUE(keys.insert(control->key).second) << "two controls edit " << control->key;
    Config config(DataFolder{folder});
    const std::string before = config.get(control->key, "<missing>");
    // Counted before the change, so that the reload can show exactly one more key. A control that
    // also stored a neighbour's key would give two more.
    const auto values_before = config.values().size();
    change_away_from_default(*control, config);
    // Opened while the first Config is still alive, so a change held back until its destructor
    // would not be seen here.
    Config reloaded(DataFolder{folder});  // what a restart reads
    EXPECT_NE(reloaded.get(control->key, "<missing>"), before) << control->key;
    EXPECT_NE(shown_value(*control, reloaded), control->fallback) << control->key;
    EXPECT_EQ(reloaded.values().size(), values_before + 1) << control->key;
  }
  // One term for each of the five pages, 26 keys in all. Adding or removing a control means
  // changing this sum.
  EXPECT_EQ(keys.size(), 1u + 9u + 2u + 11u + 3u);
}

// Toggles do not share one stored form: switched on, these three store "1", "GBA LCD" and "true".
// Each text has to match what the reader of that key accepts.
TEST(SettingControls, StoredFormsAreTheOnesTheReadersExpect) {
  const auto folder = fresh_folder();
  Config config(DataFolder{folder});
  store_on(setting_control("display.fullscreen"), config, true);
  store_on(setting_control("display.color"), config, true);
  store_on(setting_control("cheats.hp"), config, true);
  store_value(setting_control("speed.fast_forward"), config, "4");
  store_int(setting_control("input.deadzone"), config, 200);  // a slider never leaves its range
  // Takes the value from the control's own table, where the third choice must read back as the
  // integer 2.
  store_value(setting_control("display.run_ahead"), config, setting_control("display.run_ahead").choices[2].value);
  EXPECT_EQ(config.get("display.fullscreen", ""), "1");
  EXPECT_EQ(config.get("display.color", ""), "GBA LCD");
  EXPECT_EQ(config.get("cheats.hp", ""), "true");
  EXPECT_EQ(config.get("speed.fast_forward", ""), "4");
  EXPECT_EQ(config.get("input.deadzone", ""), "95");
  EXPECT_EQ(config.get_int("display.run_ahead", 0), 2);  // "2 frames"
}

TEST(SettingControls, DamagedValuesShowAsDefaultsAndAreNotWrittenBack) {
  const auto folder = fresh_folder();
  // Ten damaged or oddly written values, plus a comment line and CRLF endings, so that a rewrite
  // in a tidier form would also show up in the final comparison.
  const std::string file =
      "# Quillmere settings\r\n"
      "audio.volume = 250\r\n"
      "display.aspect = 4:3\r\n"
      "display.blend = mix\r\n"
      "display.color = sepia\r\n"
      "display.fullscreen = yes\r\n"
      "display.overlay_strength = 40%\r\n"
      "input.deadzone = 2\r\n"
      "input.rumble = maybe\r\n"
      "input.turbo.rate = 0\r\n"
      "speed.fast_forward = fast\r\n";
  write_text(folder / "settings.ini", file);
  Config config(DataFolder{folder});
  struct Case {
    const char* key;
    std::string shown;
  };
  // Numbers outside the range are not pulled to the nearest end when read: a turbo rate of 0 shows
  // as 5, not as the lowest rate. This differs from store_int, which limits 200 to 95 for the dead
  // zone.
  for (const Case& c : {Case{"audio.volume", "100"}, Case{"display.aspect", "3:2"}, Case{"display.blend", "Off"},
                        Case{"display.color", "Raw"}, Case{"display.fullscreen", "0"},
                        Case{"display.overlay_strength", "40"}, Case{"input.deadzone", "40"},
                        Case{"input.rumble", "true"}, Case{"input.turbo.rate", "5"}, Case{"speed.fast_forward", "2"}})
    EXPECT_EQ(shown_value(setting_control(c.key), config), c.shown) << c.key;
  // Compared after every value has been shown, so neither loading nor showing may touch the file.
  EXPECT_EQ(read_text(folder / "settings.ini"), file);
}

TEST(SettingControls, OtherSpellingsOfAChoiceShowAsThatChoice) {
  const auto folder = fresh_folder();
  Config config(DataFolder{folder});
  config.set("display.aspect", "21:9");
  config.set("speed.fast_forward", "6");  // read as four times, as before there was an 8x
  config.set("rewind.enabled", "off");
  EXPECT_EQ(shown_value(setting_control("display.aspect"), config), "16:9");
  EXPECT_EQ(shown_value(setting_control("speed.fast_forward"), config), "4");
  EXPECT_FALSE(shown_on(setting_control("rewind.enabled"), config));
}

// The menu shows, for a key never stored, what the program itself reads for it.
TEST(SettingControls, AMissingValueShowsWhatTheReadersUse) {
  const auto folder = fresh_folder();
  Config empty(DataFolder{folder});
  for (const BoolSetting& s : {settings::fast_forward_sound, settings::rewind_enabled, settings::rumble,
                               settings::turbo, settings::autoload, settings::cheat_hp})
    EXPECT_EQ(shown_on(setting_control(s.key), empty), read_setting(empty, s)) << s.key;
  for (const IntSetting& s : {settings::volume, settings::overlay_strength, settings::rumble_strength,
                              settings::turbo_rate, settings::deadzone}) {
    const SettingControl& slider = setting_control(s.key);
    EXPECT_EQ(shown_int(slider, empty), read_setting(empty, s)) << s.key;
    // The slider and the registry each carry a range. They must agree, or the slider could store a
    // number its reader does not accept.
    EXPECT_EQ(slider.min, s.min) << s.key;
    EXPECT_EQ(slider.max, s.max) << s.key;
  }
  // The loop above only proves that menu and reader agree, and would pass if both said true. This
  // line fixes the actual default.
  EXPECT_FALSE(shown_on(setting_control(settings::fast_forward_sound.key), empty))
      << "fast forward is silent until the player turns its sound on";
}

// A choice setting's control offers the registry's names, in order, and shows for every stored text
// the choice the program's readers take from it.
TEST(SettingControls, ChoiceControlsOfferTheRegistrysNamesAndShowWhatTheReadersRead) {
  for (const ChoiceSetting& s : {settings::scale, settings::aspect, settings::fullscreen, settings::ui_size,
                                 settings::color, settings::blend, settings::overlay}) {
    const SettingControl& control = setting_control(s.key);
    std::set<std::string> offered, names(s.names.begin(), s.names.end());
    for (const ControlChoice& choice : control.choices) offered.insert(choice.value);
    EXPECT_EQ(offered, names) << s.key;
    // For a toggle only the set of values is compared, not the order. In the other kinds, position
    // i must hold the registry's name i.
    if (control.kind != ControlKind::toggle) {
      for (std::size_t i = 0; i < s.names.size(); ++i) EXPECT_EQ(control.choices[i].value, s.names[i]) << s.key;
    }
    // Covers every official name, every alias and one text that matches nothing, for which control
    // and reader must fall back to the same choice.
    std::vector<std::string> stored(s.names.begin(), s.names.end());
    for (const ChoiceAlias& alias : s.aliases) stored.push_back(alias.stored);
    stored.push_back("no such choice");
    for (const std::string& text : stored) {
      const auto folder = fresh_folder();
      Config config(DataFolder{folder});
      config.set(s.key, text);
      // read_setting gives an index into s.names, which is turned back into text to compare with
      // what the control shows.
      EXPECT_EQ(shown_value(control, config), s.names[read_setting(config, s)]) << s.key << " " << text;
    }
  }
}

TEST(SettingControls, SliderTexts) {
  EXPECT_EQ(slider_text(setting_control("audio.volume"), 0), "Muted");
  EXPECT_EQ(slider_text(setting_control("audio.volume"), 55), "55%");
  EXPECT_EQ(slider_text(setting_control("input.turbo.rate"), 1), "1 press per second");
  EXPECT_EQ(slider_text(setting_control("input.turbo.rate"), 3), "3 presses per second");
}

TEST(TurboButtons, ShownSetAndDefaults) {
  const auto folder = fresh_folder();
  Config config(DataFolder{folder});
  EXPECT_EQ(turbo_buttons_shown(config), 0x3);  // missing: A and B
  // A stored text without a known button gives an empty set, not the A and B used when the key is
  // missing.
  config.set("input.turbo.buttons", "nothing useful");
  EXPECT_EQ(turbo_buttons_shown(config), 0);
  config.set("input.turbo.buttons", "none");
  EXPECT_EQ(turbo_buttons_shown(config), 0);
  config.set("input.turbo.buttons", "");
  EXPECT_EQ(turbo_buttons_shown(config), 0);  // the player turned every one off
  config.set("input.turbo.buttons", "L, R");
  // Bits 8 and 9 together, 0x300; the space after the comma must not matter.
  EXPECT_EQ(turbo_buttons_shown(config), (1u << 8) | (1u << 9));
}

// A binding cell at the smallest window: whole alternatives with a count of the rest, never a
// word cut in the middle, unless one alternative alone is too wide.
TEST(BindingCells, LongBindingsKeepWholeAlternatives) {
  // A made-up measure of 10 units per character replaces a real font, so a width of 150 holds
  // exactly 15 characters.
  const auto ten_per_character = [](const std::string& text) { return 10.0f * static_cast<float>(text.size()); };
  struct Case {
    const char* text;
    float width;
    const char* shown;
  };
  // The fit is inclusive: 23 characters fill 230 exactly. Where the full text is too wide, the
  // word Button goes first, then whole alternatives give way to a count. In "Back + Ri... +1" the
  // count takes three of the 15 characters, so the name is cut three letters earlier than in "Back
  // + Right...".
  const Case cases[] = {
      {"Up D-Pad, Left Stick Up", 230, "Up D-Pad, Left Stick Up"},
      {"Up D-Pad, Left Stick Up", 150, "Up D-Pad +1"},
      {"A Button, Y Button, Joystick Button 3", 230, "A, Y, Joystick 3"},
      {"A Button, Y Button, Joystick Button 3", 120, "A, Y +1"},
      {"Back Button + Right Bumper", 200, "Back + Right Bumper"},
      {"Back Button + Right Bumper", 150, "Back + Right..."},
      {"Back Button + Right Bumper, F5", 150, "Back + Ri... +1"},
      {"None", 40, "None"},
  };
  for (const Case& c : cases) {
    const std::string shown = fit_binding_text(c.text, c.width, ten_per_character);
    EXPECT_EQ(shown, c.shown) << c.text << " in " << c.width;
    // Checks the width separately from the text, so a new case whose expected text is itself too
    // wide fails as well.
    EXPECT_LE(ten_per_character(shown), c.width) << c.text;
  }
}

}  // namespace
}  // namespace quillmere
