// The settings registry: what a reader gets from a missing, a damaged and an out-of-range value,
// and the exact text a write leaves in settings.ini.
#include "storage/settings_registry.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::fresh_folder;
using test::read_text;
using test::write_text;

// An absent key and text that cannot be understood both give the setting's own default, so callers
// pass no fallback. A choice reads as an index into its names, which is why scale is looked up in
// names before comparing, while read_choice returns the matching enum value.
TEST(SettingsRegistry, MissingAndDamagedValuesReadAsTheDefault) {
  const auto folder = fresh_folder();
  Config empty(DataFolder{folder});
  EXPECT_FALSE(read_setting(empty, settings::fast_forward_sound));
  EXPECT_TRUE(read_setting(empty, settings::rewind_enabled));
  EXPECT_EQ(read_setting(empty, settings::volume), 100);
  EXPECT_EQ(read_setting(empty, settings::rumble_strength), 75);
  EXPECT_STREQ(settings::scale.names[read_setting(empty, settings::scale)], "Integer");
  EXPECT_EQ(read_choice<settings::QuickSaveTarget>(empty, settings::quick_save),
            settings::QuickSaveTarget::overwrite_slot);
  EXPECT_EQ(read_setting(empty, settings::bios_path), "");

  write_text(folder / "settings.ini",
             "# Quillmere settings\r\n"
             "audio.volume = loud\r\n"
             "rewind.enabled = maybe\r\n");
  Config damaged(DataFolder{folder});
  EXPECT_EQ(read_setting(damaged, settings::volume), 100);
  EXPECT_TRUE(read_setting(damaged, settings::rewind_enabled));
}

// Reading clamps to the setting's own range, so a hand-edited volume of 250 reads as 100 and a
// deadzone of 2 as 5. The unclamped read returns the stored number itself, for callers that must
// tell an out-of-range mark from a real value.
TEST(SettingsRegistry, NumbersAreClampedIntoTheirRangeOnRead) {
  struct Case {
    IntSetting setting;
    const char* stored;
    int read;
    int unclamped;
  };
  const Case cases[] = {
      {settings::volume, "250", 100, 250},
      {settings::volume, "-3", 0, -3},
      {settings::deadzone, "2", 5, 2},
      {settings::turbo_rate, "9", 5, 9},
      {settings::rumble_strength, "50", 50, 50},
      {settings::current_slot, "0", 1, 0},  // the legacy automatic state's mark stays visible unclamped
  };
  for (const Case& c : cases) {
    const auto folder = fresh_folder();
    write_text(folder / "settings.ini",
               std::string("# Quillmere settings\r\n") + c.setting.key + " = " + c.stored + "\r\n");
    Config config(DataFolder{folder});
    EXPECT_EQ(read_setting(config, c.setting), c.read) << c.setting.key << " " << c.stored;
    EXPECT_EQ(read_setting_unclamped(config, c.setting), c.unclamped) << c.setting.key << " " << c.stored;
  }
}

// Names match exactly, case included: "Scanlines" is index 3, but "scanlines" falls to the default
// 0. An alias reads as another name's index, so "21:9" and "32:9" give 2 just as "16:9" does. The
// fullscreen setting is a choice and not a boolean, so "1" is one of its names and "true" is not.
TEST(SettingsRegistry, ChoicesReadAsTheIndexOfTheirNameAnAliasAsWhatItMeansAnythingElseAsTheDefault) {
  struct Case {
    ChoiceSetting setting;
    const char* stored;  // nullptr: no line
    std::size_t read;
  };
  const Case cases[] = {
      {settings::aspect, nullptr, 0}, {settings::aspect, "3:2", 0},        {settings::aspect, "16:10", 1},
      {settings::aspect, "16:9", 2},  {settings::aspect, "21:9", 2},       {settings::aspect, "32:9", 2},
      {settings::aspect, "4:3", 0},   {settings::overlay, "Scanlines", 3}, {settings::overlay, "scanlines", 0},
      {settings::ui_size, "Auto", 0}, {settings::ui_size, "100%", 1},      {settings::ui_size, "200%", 5},
      {settings::ui_size, "300%", 0}, {settings::ui_size, "", 0},          {settings::quick_save, "new", 1},
      {settings::fullscreen, "1", 1}, {settings::fullscreen, "true", 0},   {settings::color, "GBA LCD", 1},
  };
  for (const Case& c : cases) {
    const auto folder = fresh_folder();
    std::string text = "# Quillmere settings\r\n";
    // A null stored value leaves the key out of the file, which differs from the empty string,
    // where the key is present with nothing after it. Both must end at the default.
    if (c.stored) text += std::string(c.setting.key) + " = " + c.stored + "\r\n";
    write_text(folder / "settings.ini", text);
    Config config(DataFolder{folder});
    // The null case needs its own label, because streaming a null char pointer is undefined.
    EXPECT_EQ(read_setting(config, c.setting), c.read) << c.setting.key << " " << (c.stored ? c.stored : "(none)");
  }
}

// Writes take an index or an enum value and store the name, so the file stays readable. Index 7 is
// past the overlay names and is stored as the default "Off". That line is still written, since the
// key had no stored value before.
TEST(SettingsRegistry, AChoiceIsWrittenAsItsName) {
  const auto folder = fresh_folder();
  Config config(DataFolder{folder});
  EXPECT_TRUE(write_setting(config, settings::aspect, 1));
  EXPECT_TRUE(write_setting(config, settings::overlay, 7));  // past the names: the default
  EXPECT_TRUE(write_setting(config, settings::quick_save, settings::QuickSaveTarget::new_slot));
  // Index 1 and new_slot both mean the name "new", so the stored text would not change and the
  // write reports false.
  EXPECT_FALSE(write_setting(config, settings::quick_save, 1)) << "an unchanged value is not written";
  EXPECT_EQ(read_text(folder / "settings.ini"),
            "# Quillmere settings\r\n"
            "display.aspect = 16:10\r\n"
            "display.overlay = Off\r\n"
            "states.quick_save = new\r\n");
}

// Pins the exact text for each kind of setting: booleans as true, numbers after clamping (300
// becomes 100), choices by name and text as given. Lines come out sorted by key, not in the order
// written.
TEST(SettingsRegistry, WritesLeaveTheFileAsBefore) {
  const auto folder = fresh_folder();
  Config config(DataFolder{folder});
  EXPECT_TRUE(write_setting(config, settings::fast_forward_sound, true));
  EXPECT_TRUE(write_setting(config, settings::volume, 300));  // kept in range
  EXPECT_TRUE(write_setting(config, settings::fullscreen, 1));
  EXPECT_TRUE(write_setting(config, settings::rom_sha1, "0123"));
  EXPECT_FALSE(write_setting(config, settings::rom_sha1, "0123")) << "an unchanged value is not written";
  EXPECT_EQ(read_text(folder / "settings.ini"),
            "# Quillmere settings\r\n"
            "audio.volume = 100\r\n"
            "display.fullscreen = 1\r\n"
            "rom.sha1 = 0123\r\n"
            "speed.fast_forward_sound = true\r\n");
}

}  // namespace
}  // namespace quillmere
