// Every key of "settings.ini" with its type, its default and, for numbers, the range the program
// accepts: the one place a default is written. Readers and the settings menu take these entries
// instead of spelling keys and defaults themselves, so the two can no longer disagree.
#pragma once

#include "storage/config.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace quillmere {

struct BoolSetting {
  const char* key;
  bool fallback;
};

// Read with the get_int rule and clamped into [min, max] by read_setting.
struct IntSetting {
  const char* key;
  std::int32_t fallback;
  std::int32_t min;
  std::int32_t max;
};

struct TextSetting {
  const char* key;
  const char* fallback;
};

// A set of GBA buttons, stored by their names ("A, B"); the default as bits of the key register.
struct ButtonSetSetting {
  const char* key;
  std::uint16_t fallback;
};

// A path, stored relative to the program folder in portable mode; empty means none.
struct PathSetting {
  const char* key;
};

namespace settings {

inline constexpr PathSetting rom_path{"rom.path"};
// Written with "rom.path"; a ROM whose SHA-1 differs is no longer the chosen one (missing: a match).
inline constexpr TextSetting rom_sha1{"rom.sha1", ""};
// Empty: the built-in BIOS. Erased when the player goes back to it.
inline constexpr PathSetting bios_path{"bios.path"};

inline constexpr TextSetting fullscreen{"display.fullscreen", "0"};  // "1" or "0"
inline constexpr TextSetting scale{"display.scale", "Integer"};      // "Integer", "Fit"
// "3:2", "16:10", "16:9"; the older "21:9" and "32:9" read as "16:9".
inline constexpr TextSetting aspect{"display.aspect", "3:2"};
inline constexpr TextSetting overlay{"display.overlay", "Off"};  // "Off", "Grid", "LCD", "Scanlines"
inline constexpr IntSetting overlay_strength{"display.overlay_strength", 40, 0, 100};
inline constexpr TextSetting color{"display.color", "Raw"};       // "Raw", "GBA LCD"
inline constexpr TextSetting blend{"display.blend", "Off"};       // "Off", "Mix", "Ghost"
inline constexpr TextSetting ui_size{"display.ui_size", "Auto"};  // "Auto", "100%" .. "200%"
// Frames the game is run ahead of the picture: 0 (off), 1 or 2.
inline constexpr IntSetting run_ahead{"display.run_ahead", 0, 0, 2};

inline constexpr IntSetting volume{"audio.volume", 100, 0, 100};  // 0 is shown as "Muted"

// 4 or more means four times, anything else twice; the menu writes "2" or "4".
inline constexpr IntSetting fast_forward{"speed.fast_forward", 2, 2, 4};
inline constexpr BoolSetting fast_forward_sound{"speed.fast_forward_sound", false};
inline constexpr BoolSetting rewind_enabled{"rewind.enabled", true};
inline constexpr BoolSetting launcher_music{"launcher.music", false};

// 1 to 10; anything else reads as 1, and a stored 0 names the legacy automatic state.
inline constexpr IntSetting current_slot{"states.current_slot", 1, 1, 10};
inline constexpr TextSetting quick_save{"states.quick_save", "overwrite"};  // "overwrite", "new"
inline constexpr BoolSetting autoload{"states.autoload", false};

inline constexpr BoolSetting cheat_hp{"cheats.hp", false};
inline constexpr BoolSetting cheat_pp{"cheats.pp", false};
inline constexpr BoolSetting cheat_coins{"cheats.coins", false};

// The bindings themselves are "input." plus a button name and "input.hotkey." plus an action name,
// with the built-in bindings as their defaults (input/binding.h).
inline constexpr IntSetting deadzone{"input.deadzone", 40, 5, 95};
inline constexpr BoolSetting turbo{"input.turbo", false};
inline constexpr IntSetting turbo_rate{"input.turbo.rate", 5, 1, 5};
inline constexpr ButtonSetSetting turbo_buttons{"input.turbo.buttons", 0x3};  // A and B
inline constexpr BoolSetting rumble{"input.rumble", true};
// In percent. The lowest strength is 10 %: no rumble at all is what "input.rumble" is for.
inline constexpr IntSetting rumble_strength{"input.rumble_strength", 75, 10, 100};

inline constexpr BoolSetting ra_enabled{"ra.enabled", false};
inline constexpr BoolSetting ra_hardcore{"ra.hardcore", false};
inline constexpr TextSetting ra_user{"ra.user", ""};
inline constexpr BoolSetting ra_notify_unlocks{"ra.notify_unlocks", true};
inline constexpr BoolSetting ra_notify_progress{"ra.notify_progress", true};
inline constexpr BoolSetting ra_notify_leaderboards{"ra.notify_leaderboards", true};

inline constexpr BoolSetting updates_check{"updates.check", true};
inline constexpr TextSetting updates_skip{"updates.skip", ""};  // the release the player skipped

// No longer read: erased when the window opens.
inline constexpr TextSetting obsolete_language{"ui.language", ""};

}  // namespace settings

// A number brought into the setting's range, as read_setting and write_setting do.
constexpr std::int32_t clamped(const IntSetting& s, std::int32_t value) { return std::clamp(value, s.min, s.max); }

inline bool read_setting(const Config& config, const BoolSetting& s) { return config.get_bool(s.key, s.fallback); }
inline std::int32_t read_setting(const Config& config, const IntSetting& s) {
  return std::clamp(config.get_int(s.key, s.fallback), s.min, s.max);
}
// The stored number without the clamp, for readers with a rule of their own for values out of range.
inline std::int32_t read_setting_unclamped(const Config& config, const IntSetting& s) {
  return config.get_int(s.key, s.fallback);
}
inline std::string read_setting(const Config& config, const TextSetting& s) { return config.get(s.key, s.fallback); }
inline std::string read_setting(const Config& config, const PathSetting& s) { return config.get_path(s.key); }

// Each returns whether settings.ini changed.
inline bool write_setting(Config& config, const BoolSetting& s, bool value) { return config.set_bool(s.key, value); }
inline bool write_setting(Config& config, const IntSetting& s, std::int32_t value) {
  return config.set_int(s.key, std::clamp(value, s.min, s.max));
}
inline bool write_setting(Config& config, const TextSetting& s, std::string value) {
  return config.set(s.key, std::move(value));
}
inline bool write_setting(Config& config, const PathSetting& s, const std::string& path) {
  return config.set_path(s.key, path);
}

}  // namespace quillmere
