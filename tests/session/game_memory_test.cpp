// Cheats and rumble over the party record: the plausibility rule, the hit patterns with their
// scaling and priorities, the playback timing, and the stand-in game's own thorns and ember pit.
#include <gtest/gtest.h>

#include <vector>

#include "session/game_memory.h"
#include "support/standin_run.h"

namespace quillmere {
namespace {

struct Party {
  std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(0x40000, 0);
  // Stores the low byte first, as the GBA does: 9999 is 0x270F and becomes 0x0F, 0x27.
  void set(std::uint32_t off, std::uint16_t v) {
    ram[off] = static_cast<std::uint8_t>(v);
    ram[off + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::uint16_t get(std::uint32_t off) const { return static_cast<std::uint16_t>(ram[off] | ram[off + 1] << 8); }
  // The default PP, 5 of 10, is plausible, so tests about HP need to give only the HP values.
  void hero(int h, std::uint16_t hp, std::uint16_t max_hp, std::uint16_t pp = 5, std::uint16_t max_pp = 10) {
    set(party_hero_offset[h] + party_hp, hp);
    set(party_hero_offset[h] + party_max_hp, max_hp);
    set(party_hero_offset[h] + party_pp, pp);
    set(party_hero_offset[h] + party_max_pp, max_pp);
  }
};

TEST(Cheats, FillOnlyPlausiblePartiesAndOnlyWhatIsAsked) {
  Party title;  // maximum values 0
  EXPECT_FALSE(apply_cheats(title.ram, {true, true, true}));
  EXPECT_EQ(title.get(party_coins_offset), 0);

  Party party;
  party.hero(0, 3, 40, 1, 12);
  party.hero(1, 0, 35, 0, 9);
  party.set(party_coins_offset, 120);
  EXPECT_FALSE(apply_cheats(party.ram, {}));
  // The result tells whether anything was written. Only HP is asked for here, so PP and coins must
  // keep their values.
  EXPECT_TRUE(apply_cheats(party.ram, {true, false, false}));
  EXPECT_EQ(party.get(party_hero_offset[0] + party_hp), 40);
  EXPECT_EQ(party.get(party_hero_offset[1] + party_hp), 35);
  EXPECT_EQ(party.get(party_hero_offset[0] + party_pp), 1);
  EXPECT_EQ(party.get(party_coins_offset), 120);
  EXPECT_FALSE(apply_cheats(party.ram, {true, false, false})) << "nothing left to write";
  EXPECT_TRUE(apply_cheats(party.ram, {false, true, true}));
  EXPECT_EQ(party.get(party_hero_offset[1] + party_pp), 9);
  EXPECT_EQ(party.get(party_coins_offset), 9999);

  Party odd;
  odd.hero(0, 3, 40);
  // One implausible hero spoils the whole party: hero 0 is fine by itself, but nothing may be
  // filled.
  odd.hero(1, 3, 1000);  // beyond the game's range
  EXPECT_FALSE(apply_cheats(odd.ram, {true, true, true}));
  EXPECT_FALSE(apply_cheats(std::span(odd.ram).first(0x4000), {true, true, true})) << "too small";
}

// The strengths come from float arithmetic and get a small tolerance, while the duration must
// match exactly.
void expect_step(const RumbleStep& s, float low, float high, std::uint32_t ms) {
  EXPECT_NEAR(s.low, low, 1e-5);
  EXPECT_NEAR(s.high, high, 1e-5);
  EXPECT_EQ(s.ms, ms);
}

// Two frames of party values: what detect_hits makes of the change.
RumblePattern hit_between(std::uint16_t hp0, std::uint16_t max0, std::uint16_t hp1, std::uint16_t max1,
                          std::uint16_t hp0b, std::uint16_t max0b, std::uint16_t hp1b, std::uint16_t max1b) {
  // A new Rumble for each comparison keeps values from an earlier one out of the result.
  Party p;
  Rumble rumble;
  p.hero(0, hp0, max0);
  p.hero(1, hp1, max1);
  EXPECT_TRUE(rumble.detect_hits(p.ram).empty()) << "the first frame has nothing to compare with";
  p.hero(0, hp0b, max0b);
  p.hero(1, hp1b, max1b);
  return rumble.detect_hits(p.ram);
}

TEST(Rumble, HitsAreScaledByTheShareOfHpLost) {
  const RumblePattern light = hit_between(20, 20, 30, 30, 19, 20, 30, 30);
  ASSERT_EQ(light.count, 1);
  EXPECT_EQ(light.priority, 60);
  expect_step(light.steps[0], 0.2625f, 0.56875f, 80);

  // Losing 10 of 20 HP gives 0.95 and 0.55, the same strengths that hit_pattern() plays at 100 %
  // in the playback test below.
  const RumblePattern hit = hit_between(20, 20, 30, 30, 10, 20, 30, 30);
  ASSERT_EQ(hit.count, 2);
  expect_step(hit.steps[0], 0.95f, 0.55f, 150);
  expect_step(hit.steps[1], 0.4f, 0.1f, 150);

  // Both heroes drop to 0 in the same frame, and the result is still one pattern, with the highest
  // priority seen here.
  const RumblePattern both_out = hit_between(5, 20, 5, 30, 0, 20, 0, 30);
  EXPECT_EQ(both_out.priority, 100);
  EXPECT_EQ(both_out.count, 6);

  // The second hero's heavier blow wins over the first's scratch.
  const RumblePattern second = hit_between(20, 20, 30, 30, 19, 20, 10, 30);
  // Hero 0 loses 1 of 20 HP, which alone would give priority 60; hero 1 loses 20 of 30, which
  // gives 65.
  EXPECT_EQ(second.priority, 65);

  // HP falls from 20 to 15, but the maximum changes from 20 to 24, so the two frames cannot be
  // compared as a hit.
  EXPECT_TRUE(hit_between(20, 20, 30, 30, 15, 24, 30, 30).empty()) << "a level-up in the same frame";
  EXPECT_TRUE(hit_between(25, 20, 30, 30, 19, 20, 30, 30).empty()) << "HP above the maximum before";
  EXPECT_TRUE(hit_between(20, 20, 30, 30, 20, 20, 31, 30).empty()) << "healing";
}

struct Sent {
  std::uint16_t low, high;
  std::uint32_t ms;
  bool operator==(const Sent&) const = default;
};

TEST(Rumble, PlaybackJoinsStepsAndScalesToTheStrengthSetting) {
  Rumble rumble;
  std::vector<Sent> sent;
  const RumbleSink sink = [&](std::uint16_t l, std::uint16_t h, std::uint32_t ms) { sent.push_back({l, h, ms}); };
  RumbleSettings full;
  full.strength_percent = 100;
  rumble.play_rumble(hit_pattern(), full, sink);
  ASSERT_EQ(sent.size(), 1u);
  // Strengths are shares of 65535: 0.95 gives 62258 and 0.55 gives 36044.
  EXPECT_EQ(sent[0], (Sent{62258, 36044, 190})) << "150 ms plus 40 to join the next step";
  // Each call counts as 17 ms, so these eight reach 136 ms, still short of the step's 150.
  for (int frame = 1; frame < 9; ++frame) rumble.play_rumble(RumblePattern(), full, sink);
  EXPECT_EQ(sent.size(), 1u) << "nothing new until the first step has run out";
  rumble.play_rumble(RumblePattern(), full, sink);  // 153 ms
  ASSERT_EQ(sent.size(), 2u);
  // The ninth call lands at 153 ms, 3 ms late, and the second step is shortened from 150 to 147 so
  // that the pattern still ends at 300. No step follows, so no 40 ms are added.
  EXPECT_EQ(sent[1], (Sent{26214, 6554, 147}));
  // Nine more calls reach 306 ms, the first point past the end at 300.
  for (int frame = 0; frame < 9; ++frame) rumble.play_rumble(RumblePattern(), full, sink);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2], (Sent{0, 0, 0})) << "the pattern ends with a stop";
  EXPECT_FALSE(rumble.active());

  // A lower priority does not interrupt; a strength below 10 % is used as 10 % (off is the rumble
  // switch's job); fast forward stops it.
  sent.clear();
  RumbleSettings weakest = full;
  weakest.strength_percent = 0;
  rumble.play_rumble(knock_out_pattern(), weakest, sink);
  rumble.play_rumble(light_hit_pattern(), weakest, sink);
  EXPECT_EQ(sent.size(), 1u);
  // Both motors at full strength, cut to 10 %, give 6553.5, rounded to 6554. The light hit passed
  // in the second call leaves no trace.
  EXPECT_EQ(sent[0], (Sent{6554, 6554, 290}));
  RumbleSettings fast = full;
  fast.speed_multiplier = 2;
  // The new pattern arrives in the same call as the higher speed and must not start; the running
  // one is stopped with zeros.
  rumble.play_rumble(hit_pattern(), fast, sink);
  EXPECT_EQ(sent.back(), (Sent{0, 0, 0}));
  EXPECT_FALSE(rumble.active());
}

TEST(Rumble, SilentStepsSendZeroDuration) {
  Rumble rumble;
  std::vector<Sent> sent;
  const RumbleSink sink = [&](std::uint16_t l, std::uint16_t h, std::uint32_t ms) { sent.push_back({l, h, ms}); };
  RumbleSettings settings;
  rumble.play_rumble(knock_out_pattern(), settings, sink);
  while (sent.size() < 2) rumble.play_rumble(RumblePattern(), settings, sink);
  // A pause is sent just like the final stop, with no duration of its own, so only active() tells
  // the two apart.
  EXPECT_EQ(sent[1], (Sent{0, 0, 0}));
  EXPECT_TRUE(rumble.active()) << "the pause is part of the pattern";
}

// The stand-in's thorns scratch the lead for 2 HP and its ember pit takes a third of the maximum.
TEST(GameMemory, StandinHitsRumbleAndTheHpCheatKeepsThePartyWhole) {
  // Pairs of a frame and the buttons, in hexadecimal, held until the next pair: 10 is Right, held
  // from frame 40 up to 300.
  const char* walk_right = "30:8,32:0,40:10,300:0";
  test::StandinRun run(walk_right);
  Rumble rumble;
  std::vector<std::pair<int, int>> hits;  // frame, priority
  while (run.frame < 300) {
    run.step();
    const RumblePattern p = rumble.detect_hits(run.ewram());
    if (!p.empty()) hits.emplace_back(run.frame, p.priority);
  }
  ASSERT_GE(hits.size(), 3u);
  EXPECT_EQ(hits[0].second, 60) << "thorns: a light hit near frame " << hits[0].first;
  // Losing a third of the maximum is enough for a full hit, while the 2 HP of the thorns stay a
  // light one.
  EXPECT_EQ(hits.back().second, 65) << "the ember pit: a hit near frame " << hits.back().first;

  // The same script leads the hero through the same thorns and pit, so the hits counted above are
  // the ones the cheat has to undo.
  test::StandinRun cheating(walk_right);
  int writes = 0;
  std::uint16_t lowest = 0xFFFF;
  const std::uint32_t lead = party_hero_offset[0];
  while (cheating.frame < 300) {
    cheating.step();
    // The bool result adds 1 for each frame in which the cheat had something to write. It runs
    // after the step, so it repairs the damage of that same frame.
    writes += apply_cheats(cheating.ewram(), {true, false, false});
    std::span<const std::uint8_t> ram = cheating.ewram();
    // Until the game has set up its party the maximum is 0, and such frames say nothing about HP.
    if (ram[lead + party_max_hp] != 0) {
      lowest = std::min<std::uint16_t>(lowest, static_cast<std::uint16_t>(ram[lead] | ram[lead + 1] << 8));
      EXPECT_EQ(ram[lead], ram[lead + party_max_hp]) << "frame " << cheating.frame;
    }
  }
  EXPECT_GE(writes, 3) << "every hit was undone";
  EXPECT_GT(lowest, 0);
}

}  // namespace
}  // namespace quillmere
