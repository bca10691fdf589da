// Features that read and write the running game's work RAM after each frame: the cheats that keep
// the party topped up, and the rumble that answers a hero being hit. Both know the game's party
// record and stay silent when the values there are implausible (the title screen, for one).
#pragma once

#include "storage/settings_registry.h"

#include <cstdint>
#include <functional>
#include <span>

namespace quillmere {

// Offsets into work RAM (GBA 0x02000000) of the party record: 16-bit little-endian values.
inline constexpr std::uint32_t party_hero_offset[2] = {0x4866, 0x48A2};
inline constexpr std::uint32_t party_hp = 0, party_max_hp = 2, party_pp = 6, party_max_pp = 8;
inline constexpr std::uint32_t party_coins_offset = 0x48E0;

struct CheatFlags {
  bool hp = false;
  bool pp = false;
  bool coins = false;
};

// Holds HP and PP at their maximum and the coins at 9999. Returns whether anything was written.
bool apply_cheats(std::span<std::uint8_t> ewram, CheatFlags flags);

struct RumbleStep {
  float low = 0;   // low-frequency motor, 0..1
  float high = 0;  // high-frequency motor, 0..1
  std::uint32_t ms = 0;
};

struct RumblePattern {
  RumbleStep steps[24] = {};
  int count = 0;
  std::int32_t priority = 0;

  bool empty() const { return count == 0; }
  float peak() const;
  std::uint32_t total_ms() const;
  // Every strength multiplied by `factor` and clamped to 0..1.
  RumblePattern scaled(float factor) const;
};

RumblePattern light_hit_pattern();
RumblePattern hit_pattern();
RumblePattern knock_out_pattern();

// What a rumble command carries to the controllers: motor strengths 0..65535 and a duration (0 stops).
using RumbleSink = std::function<void(std::uint16_t low, std::uint16_t high, std::uint32_t ms)>;

struct RumbleSettings {
  bool enabled = settings::rumble.fallback;
  int strength_percent = settings::rumble_strength.fallback;  // used within 10..100
  int speed_multiplier = 1;                                   // fast forward silences rumble
};

// Rumble state across frames: the party's HP seen last frame and the pattern being played.
class Rumble {
 public:
  // Compares both heroes' HP with the previous frame and returns the pattern the hits call for
  // (empty when nothing happened or the previous values are not known yet).
  RumblePattern detect_hits(std::span<const std::uint8_t> ewram);
  // Advances the playing pattern by one frame (17 ms), starting `incoming` when it may take over.
  void play_rumble(const RumblePattern& incoming, const RumbleSettings& settings, const RumbleSink& send);
  // Silences a playing pattern and forgets the previous HP, so no stale difference fires later.
  void stop_rumble(const RumbleSink& send);

  bool active() const { return active_; }

 private:
  std::uint16_t previous_[4] = {};  // current and maximum HP of both heroes
  bool previous_valid_ = false;
  RumblePattern playing_;
  int step_ = 0;
  std::uint32_t elapsed_ms_ = 0;
  bool active_ = false;
  bool just_started_ = false;
};

}  // namespace quillmere
