// Cheats and rumble over the game's party record.
#include "session/game_memory.h"

#include "storage/settings_registry.h"

#include <algorithm>

namespace quillmere {

namespace {

// Does no bounds check: callers first compare the memory's size with party_end.
std::uint16_t read16(std::span<const std::uint8_t> ram, std::uint32_t off) {
  return static_cast<std::uint16_t>(ram[off] | (ram[off + 1] << 8));
}

void write16(std::span<std::uint8_t> ram, std::uint32_t off, std::uint16_t v) {
  ram[off] = static_cast<std::uint8_t>(v);
  ram[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The coins lie last in the record, ending at 0x48E2, so this one bound covers both heroes' fields
// too.
constexpr std::uint32_t party_end = party_coins_offset + 2;

bool plausible(std::uint16_t v) { return v >= 1 && v <= 999; }

// The steps array holds 24 entries and nothing here checks that, so a longer list must not be
// passed.
RumblePattern make(std::int32_t priority, std::initializer_list<RumbleStep> steps) {
  RumblePattern p;
  p.priority = priority;
  for (const RumbleStep& s : steps) p.steps[p.count++] = s;
  return p;
}

std::uint16_t motor_value(float strength, int percent) {
  const double s = std::clamp(static_cast<double>(strength), 0.0, 1.0);
  // The percentage is clamped to the setting's range, then scales the strength: 0.95 at 50 percent
  // gives 31129 of 65535.
  const double p = clamped(settings::rumble_strength, percent) / 100.0;
  return static_cast<std::uint16_t>(p * s * 65535.0 + 0.5);
}

}  // namespace

bool apply_cheats(std::span<std::uint8_t> ewram, CheatFlags flags) {
  if (!(flags.hp || flags.pp || flags.coins) || ewram.size() < party_end) return false;
  // Both heroes are checked before the first write, so an implausible record is left wholly
  // untouched.
  for (std::uint32_t hero : party_hero_offset) {
    if (!plausible(read16(ewram, hero + party_max_hp)) || !plausible(read16(ewram, hero + party_max_pp))) {
      return false;
    }
  }
  bool wrote = false;
  auto top_up = [&](std::uint32_t current, std::uint32_t maximum) {
    const std::uint16_t max = read16(ewram, maximum);
    if (read16(ewram, current) != max) {
      write16(ewram, current, max);
      wrote = true;
    }
  };
  for (std::uint32_t hero : party_hero_offset) {
    if (flags.hp) top_up(hero + party_hp, hero + party_max_hp);
    if (flags.pp) top_up(hero + party_pp, hero + party_max_pp);
  }
  if (flags.coins && read16(ewram, party_coins_offset) != 9999) {
    write16(ewram, party_coins_offset, 9999);
    wrote = true;
  }
  return wrote;
}

float RumblePattern::peak() const {
  float peak = 0;
  for (int i = 0; i < count; ++i) peak = std::max({peak, steps[i].low, steps[i].high});
  return peak;
}

std::uint32_t RumblePattern::total_ms() const {
  std::uint32_t total = 0;
  for (int i = 0; i < count; ++i) total += steps[i].ms;
  return total;
}

RumblePattern RumblePattern::scaled(float factor) const {
  RumblePattern p = *this;
  // Durations and priority stay as they were, so a scaled pattern competes and lasts like its
  // source.
  for (int i = 0; i < p.count; ++i) {
    p.steps[i].low = std::clamp(p.steps[i].low * factor, 0.0f, 1.0f);
    p.steps[i].high = std::clamp(p.steps[i].high * factor, 0.0f, 1.0f);
  }
  return p;
}

RumblePattern light_hit_pattern() { return make(60, {{0.3f, 0.65f, 80}}); }
RumblePattern hit_pattern() { return make(65, {{0.95f, 0.55f, 150}, {0.4f, 0.1f, 150}}); }
RumblePattern knock_out_pattern() {
  return make(100,
              {{1.0f, 1.0f, 250}, {0, 0, 90}, {1.0f, 0.6f, 250}, {0, 0, 90}, {0.75f, 0.25f, 350}, {0.35f, 0, 350}});
}

RumblePattern Rumble::detect_hits(std::span<const std::uint8_t> ewram) {
  if (ewram.size() < party_end) return RumblePattern();
  std::uint16_t now[4];
  for (int h = 0; h < 2; ++h) {
    now[2 * h] = read16(ewram, party_hero_offset[h] + party_hp);
    now[2 * h + 1] = read16(ewram, party_hero_offset[h] + party_max_hp);
  }
  const bool had_previous = previous_valid_;
  std::uint16_t before[4];
  std::copy(previous_, previous_ + 4, before);
  // The new values are stored before any early return below, so each call compares with the one
  // just before it. The first call only records.
  std::copy(now, now + 4, previous_);
  previous_valid_ = true;
  if (!had_previous) return RumblePattern();

  RumblePattern found[2];
  for (int h = 0; h < 2; ++h) {
    const std::uint16_t hp = now[2 * h], max = now[2 * h + 1];
    const std::uint16_t old_hp = before[2 * h], old_max = before[2 * h + 1];
    // A changed maximum means the two readings can't be compared as one hit, so such a frame only
    // becomes the new baseline.
    if (max != old_max || !plausible(max) || hp >= old_hp || old_hp > max) continue;
    if (hp == 0) {
      found[h] = knock_out_pattern();
      continue;
    }
    const float f = std::clamp(static_cast<float>(old_hp - hp) / static_cast<float>(max), 0.0f, 1.0f);
    // Losing 5 of 100 HP scales the light pattern by 0.875; losing 30 scales the heavy one by
    // 0.85, which reaches full strength at a 45 percent loss.
    found[h] =
        f < 0.1f ? light_hit_pattern().scaled(2.5f * f + 0.75f) : hit_pattern().scaled(std::min(f + 0.55f, 1.0f));
  }
  const RumblePattern& a = found[0];
  const RumblePattern& b = found[1];
  // Only one pattern can play, so two hits in a frame are settled by priority, then peak, then
  // length; a full tie goes to the first hero.
  if (a.peak() > 0 && b.peak() > 0) {
    if (a.priority != b.priority) return a.priority > b.priority ? a : b;
    if (a.peak() != b.peak()) return a.peak() > b.peak() ? a : b;
    if (a.total_ms() != b.total_ms()) return a.total_ms() > b.total_ms() ? a : b;
    return a;
  }
  return a.empty() ? b : a;
}

void Rumble::play_rumble(const RumblePattern& incoming, const RumbleSettings& settings, const RumbleSink& send) {
  // The stop is sent once, while a pattern is active; hits arriving in this state are dropped, not
  // queued.
  if (!settings.enabled || settings.speed_multiplier > 1) {
    if (active_) {
      send(0, 0, 0);
      active_ = false;
    }
    return;
  }
  // Equal priority takes over, so a repeated hit restarts the rumble, while a knock-out (100)
  // isn't cut short by a hit (65).
  if (incoming.count > 0 && incoming.peak() > 0 && (!active_ || playing_.priority <= incoming.priority)) {
    playing_ = incoming;
    step_ = 0;
    elapsed_ms_ = 0;
    active_ = true;
    just_started_ = true;
  }
  if (!active_) return;

  bool step_changed = just_started_;
  if (!just_started_) {
    elapsed_ms_ += 17;
    // Time left over carries into the next step: an 80 ms step ends on the fifth advance, at 85
    // ms, leaving 5. The loop also passes steps shorter than a frame.
    while (step_ < playing_.count && playing_.steps[step_].ms <= elapsed_ms_) {
      elapsed_ms_ -= playing_.steps[step_].ms;
      ++step_;
      step_changed = true;
    }
  }
  just_started_ = false;
  if (step_ >= playing_.count) {
    active_ = false;
    send(0, 0, 0);
    return;
  }
  // One command covers a whole step, so a changed strength setting is heard from the next step on.
  if (!step_changed) return;
  const RumbleStep& s = playing_.steps[step_];
  const bool silent = s.low == 0 && s.high == 0;
  std::uint32_t ms = 0;
  // The loop above leaves elapsed_ms_ below s.ms, so this can't wrap. The extra 40 ms keeps the
  // motors running until the next step's command: a heavy hit sends 190 ms, then 147 after a 3 ms
  // carry.
  if (!silent) ms = s.ms - elapsed_ms_ + (step_ + 1 < playing_.count ? 40 : 0);
  send(motor_value(s.low, settings.strength_percent), motor_value(s.high, settings.strength_percent), ms);
}

void Rumble::stop_rumble(const RumbleSink& send) {
  if (active_) {
    send(0, 0, 0);
    active_ = false;
  }
  // Done even when nothing was playing, so the next detect_hits only records.
  previous_valid_ = false;
}

}  // namespace quillmere
