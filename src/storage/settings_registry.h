// Every key of "settings.ini" with its type, its default and, for numbers, the range the program
// accepts: the one place a default is written. Readers and the settings menu take these entries
// instead of spelling keys and defaults themselves, so the two can no longer disagree.
#pragma once

#include "storage/config.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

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

// A name an older version stored for a choice, and the choice it reads as now.
struct ChoiceAlias {
  const char* stored;
  const char* means;
};

// A setting stored as one of a few names. Readers get the index of the stored name in `names`,
// which is the order of the reader's own enum; the settings menu offers the names under display
// names of its own. An alias reads as the name it means, any other text as the default. To add
// one: its names (and any aliases) in settings::choices, the setting below, and its display names
// where the menu builds its control.
struct ChoiceSetting {
  const char* key;
  std::span<const char* const> names;  // as stored
  std::size_t fallback = 0;            // the default's index in names
  std::span<const ChoiceAlias> aliases = {};

  constexpr const char* fallback_name() const { return names[fallback]; }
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

// The stored names of the choice settings, each in the order of its readers' enum.
namespace choices {
inline constexpr const char* fullscreen[] = {"0", "1"};  // index 1: fullscreen
inline constexpr const char* scale[] = {"Integer", "Fit"};
inline constexpr const char* aspect[] = {"3:2", "16:10", "16:9"};
// Wider screens than 16:9 once had their own choices; they show the widest picture there is.
inline constexpr ChoiceAlias aspect_aliases[] = {{"21:9", "16:9"}, {"32:9", "16:9"}};
inline constexpr const char* overlay[] = {"Off", "Grid", "LCD", "Scanlines"};
inline constexpr const char* color[] = {"Raw", "GBA LCD"};
inline constexpr const char* blend[] = {"Off", "Mix", "Ghost"};
inline constexpr const char* ui_size[] = {"Auto", "100%", "125%", "150%", "175%", "200%"};
inline constexpr const char* quick_save[] = {"overwrite", "new"};
inline constexpr const char* fast_forward[] = {"2", "3", "4", "8", "max"};
// The menu once offered only "2" and "4", and any other number of 4 or more read as four times.
inline constexpr ChoiceAlias fast_forward_aliases[] = {{"5", "4"}, {"6", "4"}, {"7", "4"}};
inline constexpr const char* rewind_length[] = {"10", "30", "60", "120"};  // seconds
inline constexpr const char* sound_latency[] = {"low", "normal", "safe"};
}  // namespace choices

inline constexpr ChoiceSetting fullscreen{"display.fullscreen", choices::fullscreen};
inline constexpr ChoiceSetting scale{"display.scale", choices::scale};
inline constexpr ChoiceSetting aspect{"display.aspect", choices::aspect, 0, choices::aspect_aliases};
inline constexpr ChoiceSetting overlay{"display.overlay", choices::overlay};
inline constexpr IntSetting overlay_strength{"display.overlay_strength", 40, 0, 100};
inline constexpr ChoiceSetting color{"display.color", choices::color};
inline constexpr ChoiceSetting blend{"display.blend", choices::blend};
inline constexpr ChoiceSetting ui_size{"display.ui_size", choices::ui_size};
// Frames the game is run ahead of the picture: 0 (off), 1 or 2.
inline constexpr IntSetting run_ahead{"display.run_ahead", 0, 0, 2};

inline constexpr IntSetting volume{"audio.volume", 100, 0, 100};  // 0 is shown as "Muted"

// Fast forward's speed, in the order of choices::fast_forward; "max" runs as fast as the machine can.
enum class FastForwardSpeed { x2, x3, x4, x8, unlimited };
inline constexpr ChoiceSetting fast_forward{"speed.fast_forward", choices::fast_forward, 0,
                                            choices::fast_forward_aliases};
inline constexpr BoolSetting fast_forward_sound{"speed.fast_forward_sound", false};
inline constexpr BoolSetting rewind_enabled{"rewind.enabled", true};
// How far back rewind reaches, in seconds of play (choices::rewind_length).
inline constexpr ChoiceSetting rewind_length{"rewind.length", choices::rewind_length};
// How much sound waits to be played: the queue's target, and the device's buffer when it opens.
enum class SoundLatency { low, normal, safe };
inline constexpr ChoiceSetting sound_latency{"audio.latency", choices::sound_latency, 1};
// The game stands still while the window is away: without the keyboard focus (off unless chosen),
// and while it is minimised, hidden or covered.
inline constexpr BoolSetting pause_focus_lost{"pause.focus_lost", false};
inline constexpr BoolSetting pause_hidden{"pause.hidden", true};
inline constexpr BoolSetting launcher_music{"launcher.music", false};

// 1 to 10; anything else reads as 1, and a stored 0 names the legacy automatic state.
inline constexpr IntSetting current_slot{"states.current_slot", 1, 1, 10};
// What the quick-save hotkey saves to, in the order of choices::quick_save.
enum class QuickSaveTarget { overwrite_slot, new_slot };
inline constexpr ChoiceSetting quick_save{"states.quick_save", choices::quick_save};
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
// The index of a stored text among a choice's names: its own, the one an alias means, else the default's.
constexpr std::size_t choice_index(const ChoiceSetting& s, std::string_view stored) {
  for (const ChoiceAlias& alias : s.aliases)
    if (stored == alias.stored) stored = alias.means;
  for (std::size_t i = 0; i < s.names.size(); ++i)
    if (stored == s.names[i]) return i;
  return s.fallback;
}
inline std::size_t read_setting(const Config& config, const ChoiceSetting& s) {
  return choice_index(s, config.get(s.key, s.fallback_name()));
}
// The choice as the reader's enum, whose values are the indexes of the names.
template <class Enum>
Enum read_choice(const Config& config, const ChoiceSetting& s) {
  return static_cast<Enum>(read_setting(config, s));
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
// Stores the choice's name; an index past the names stores the default.
inline bool write_setting(Config& config, const ChoiceSetting& s, std::size_t index) {
  return config.set(s.key, index < s.names.size() ? s.names[index] : s.fallback_name());
}
template <class Enum>
requires std::is_enum_v<Enum>
bool write_setting(Config& config, const ChoiceSetting& s, Enum value) {
  return write_setting(config, s, static_cast<std::size_t>(value));
}
inline bool write_setting(Config& config, const PathSetting& s, const std::string& path) {
  return config.set_path(s.key, path);
}

}  // namespace quillmere
