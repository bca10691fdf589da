/*
 * Checks how opposite directions cancel in a key mask and how a held turbo button alternates
 * between pressed and released. The BindingSet brings the turbo switch and rate, while a
 * TurboCounters object carries the phase from one apply_turbo call to the next, so a run of calls
 * stands for a run of frames.
 */
#include "input/key_mask.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

constexpr std::uint16_t A = key_bit(GbaButton::A), B = key_bit(GbaButton::B), L = key_bit(GbaButton::L);
constexpr std::uint16_t left = key_bit(GbaButton::Left), right = key_bit(GbaButton::Right);
constexpr std::uint16_t up = key_bit(GbaButton::Up), down = key_bit(GbaButton::Down);

TEST(KeyMask, OppositeDirectionsCancel) {
  EXPECT_EQ(cancel_opposites(left | right), 0);
  EXPECT_EQ(cancel_opposites(up | down | A), A);
  // The two axes are judged apart: left and right drop out together, up stays.
  EXPECT_EQ(cancel_opposites(left | right | up), up);
  EXPECT_EQ(cancel_opposites(left | down), left | down);
}

// The pressed pattern of a turbo button held for `frames` frames.
std::string held_pattern(BindingSet set, std::uint16_t bit, int frames) {
  // Fresh counters for each pattern, so character 0 is the frame of the press.
  TurboCounters counters;
  std::string out;
  for (int i = 0; i < frames; ++i) out += (apply_turbo(bit, set, counters) & bit) ? '1' : '0';
  return out;
}

TEST(KeyMask, TurboPhases) {
  BindingSet set = default_bindings();
  set.turbo = true;
  set.turbo_rate = 5;  // 12-frame period
  EXPECT_EQ(held_pattern(set, A, 24), "111111000000111111000000");
  set.turbo_rate = 4;  // 15 frames: 8 on, 7 off
  EXPECT_EQ(held_pattern(set, B, 15), "111111110000000");
  set.turbo_rate = 1;
  EXPECT_EQ(held_pattern(set, A, 60), std::string(30, '1') + std::string(30, '0'));
  EXPECT_EQ(held_pattern(set, L, 24), std::string(24, '1'));  // not a turbo button
  set.turbo = false;
  EXPECT_EQ(held_pattern(set, A, 24), std::string(24, '1'));
}

TEST(KeyMask, ReleasingRestartsTheTurboPhase) {
  BindingSet set = default_bindings();
  set.turbo = true;
  TurboCounters counters;
  for (int i = 0; i < 8; ++i) apply_turbo(A, set, counters);  // now in the released half
  EXPECT_EQ(apply_turbo(A, set, counters), 0);
  // An empty mask is a frame with the button up, which puts the phase back to its start.
  EXPECT_EQ(apply_turbo(0, set, counters), 0);
  EXPECT_EQ(apply_turbo(A, set, counters), A);  // a new press starts pressed
}

}  // namespace
}  // namespace quillmere
