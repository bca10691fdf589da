// Every control of the settings pages that edits one key of settings.ini, as data: its label, help
// text, key, choices or range, and the default it shows for a missing or damaged value.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quillmere {

class Config;

enum class ControlKind { toggle, radio, combo, slider };

struct ControlChoice {
  std::string label;
  std::string value;  // as stored
  std::string help;   // radio buttons carry their own help
};

struct SettingControl {
  ControlKind kind = ControlKind::toggle;
  std::string label;
  std::string help;
  std::string key;
  std::vector<ControlChoice> choices;  // toggle: {on, off}; radio and combo: the options
  int min = 0, max = 0;                // slider range
  std::string fallback;                // the stored form of the default
  bool bool_text = false;              // toggle read with the true/false/yes/no/on/off rule
  // Maps a stored text that means one of the choices in another spelling (a choice setting's aliases).
  std::function<std::string(const std::string&)> normalize;
};

// The value a control shows: the stored one when it is valid, else the default. Never writes.
std::string shown_value(const SettingControl& control, const Config& config);
int shown_int(const SettingControl& control, const Config& config);
bool shown_on(const SettingControl& control, const Config& config);

// Stores a value the user picked: a choice's value, a slider position clamped to its range, or a
// toggle state. Returns whether settings.ini changed.
bool store_value(const SettingControl& control, Config& config, const std::string& value);
bool store_int(const SettingControl& control, Config& config, int value);
bool store_on(const SettingControl& control, Config& config, bool on);

// The controls of each page, in the order they are drawn.
const std::vector<SettingControl>& game_page_controls();
const std::vector<SettingControl>& display_page_controls();
const std::vector<SettingControl>& sound_page_controls();
const std::vector<SettingControl>& controls_page_controls();
const std::vector<SettingControl>& cheats_page_controls();

// Looks a control up by its key in all the tables above; the key must exist.
const SettingControl& setting_control(const std::string& key);

// Text of a slider's value: "%d%%", "Muted" for the volume at 0, "%d presses per second".
std::string slider_text(const SettingControl& control, int value);

}  // namespace quillmere
