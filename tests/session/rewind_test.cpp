// Rewind history: the delta format on real snapshots and on damaged entries, the limits, and going
// back through thirty seconds of the stand-in game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/sha1.h"
#include "core/picture/widescreen.h"
#include "core/snapshot/snapshot.h"
#include "session/rewind_buffer.h"
#include "session/rewind_picture.h"
#include "session/speed_control.h"
#include "support/standin_run.h"

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes round_trip(const Bytes& newer, const Bytes& older) {
  Bytes delta;
  encode_delta(newer, older, delta);
  Bytes image = newer;
  EXPECT_TRUE(apply_delta(delta, image));
  return image;
}

TEST(RewindDelta, RunsSplitOnlyAtEightEqualBytes) {
  const Bytes older(64, 0);
  struct Case {
    std::vector<int> changed;  // positions that differ
    Bytes expected;            // the encoded delta
  };
  const Case cases[] = {
      {{}, {}},
      {{0}, {0, 1, 1}},
      {{63}, {63, 1, 1}},
      // seven equal bytes between two changes stay inside one run
      {{10, 18}, {10, 9, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
      // eight equal bytes end the run
      {{10, 19}, {10, 1, 1, 8, 1, 1}},
  };
  for (const Case& c : cases) {
    Bytes newer = older;
    for (int p : c.changed) newer[p] = 1;
    Bytes delta;
    encode_delta(newer, older, delta);
    EXPECT_EQ(delta, c.expected) << "changes at " << c.changed.size();
    EXPECT_EQ(round_trip(newer, older), older);
  }
}

// The scan skips equal 64-byte blocks, then words, then bytes: a single changed byte is found on
// either side of a block's edge and in the tail that no whole block covers.
TEST(RewindDelta, FindsAChangeAnywhereAroundTheSkippedBlocks) {
  const Bytes older(203, 0);
  for (int position : {0, 7, 8, 63, 64, 65, 127, 128, 191, 192, 199, 202}) {
    Bytes newer = older;
    newer[position] = 0xA5;
    Bytes delta;
    encode_delta(newer, older, delta);
    const Bytes skip = position < 128 ? Bytes{std::uint8_t(position)}
                                      : Bytes{std::uint8_t(position | 0x80), std::uint8_t(position >> 7)};
    Bytes expected = skip;
    expected.insert(expected.end(), {1, 0xA5});
    EXPECT_EQ(delta, expected) << "change at " << position;
  }
}

TEST(RewindDelta, LongSkipsUseSeveralVarintBytes) {
  Bytes older(100000, 7);
  Bytes newer = older;
  newer[99999] = 8;
  Bytes delta;
  encode_delta(newer, older, delta);
  EXPECT_EQ(delta, (Bytes{0x9F, 0x8D, 0x06, 1, 15}));  // 99999 in LEB128
  EXPECT_EQ(round_trip(newer, older), older);
}

TEST(RewindDelta, RoundTripsRealSnapshotsOfThePlayingGame) {
  test::StandinRun run("30:8,32:0,40:10");
  for (int i = 0; i < 60; ++i) run.step();
  const Bytes older = run.machine->save_snapshot();
  for (int i = 0; i < 2; ++i) run.step();
  const Bytes newer = run.machine->save_snapshot();
  Bytes delta;
  encode_delta(newer, older, delta);
  EXPECT_LT(delta.size(), newer.size() / 10) << "walking changes little between two frames";
  EXPECT_EQ(round_trip(newer, older), older);
}

TEST(RewindDelta, MalformedEntriesAreRefused) {
  const Bytes overlong_varint = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 1, 0};
  const Bytes varint_beyond_64_bits = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02, 1, 0};
  const Bytes run_past_image = {60, 8, 1, 1, 1, 1, 1, 1, 1, 1};
  const Bytes skip_past_image = {65, 0};
  const Bytes run_past_entry = {0, 4, 1, 1};
  const Bytes cut_after_skip = {3};
  for (const Bytes& delta :
       {overlong_varint, varint_beyond_64_bits, run_past_image, skip_past_image, run_past_entry, cut_after_skip}) {
    Bytes image(64, 0);
    EXPECT_FALSE(apply_delta(delta, image));
  }
  Bytes image(64, 0);
  EXPECT_TRUE(apply_delta(Bytes{0x80, 0x00, 1, 5}, image)) << "a padded varint is still 64 bits or fewer";
  EXPECT_EQ(image[0], 5);
}

// The entry predicts the picture inside a snapshot from the newer one moved; it relies on where the
// snapshot keeps frame_buffer.
TEST(RewindPicture, SnapshotKeepsThePictureWhereTheHistoryLooksForIt) {
  test::StandinRun run("");
  for (std::size_t i = 0; i < std::size(run.machine->frame_buffer); ++i)
    run.machine->frame_buffer[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
  const Bytes snapshot = run.machine->save_snapshot();
  ASSERT_EQ(snapshot.size(), snapshot_size);
  EXPECT_EQ(0, std::memcmp(snapshot.data() + snapshot_frame_buffer_offset, run.machine->frame_buffer, picture_bytes));
}

// A snapshot-sized image whose picture shows a patterned plane from (ox, oy), with a few bytes around
// the picture's edges set to `mark`.
Bytes image_with_picture(int ox, int oy, std::uint8_t mark) {
  Bytes image(snapshot_size, 0x11);
  const std::size_t picture_at = snapshot_frame_buffer_offset;
  for (std::size_t at : {std::size_t{0}, picture_at - 1, picture_at + picture_bytes, std::size_t{snapshot_size} - 1})
    image[at] = mark;
  std::uint8_t* picture = image.data() + snapshot_frame_buffer_offset;
  for (int y = 0; y < int(screen_height); ++y) {
    for (int x = 0; x < int(screen_width); ++x) {
      const std::uint32_t px = std::uint32_t(x + ox + 64), py = std::uint32_t(y + oy + 64);
      const std::uint16_t pixel = static_cast<std::uint16_t>((px * 0x9E3779B1u ^ py * 0x85EBCA77u) >> 13);
      std::memcpy(picture + 2 * (y * int(screen_width) + x), &pixel, 2);
    }
  }
  return image;
}

// Moves across, down, diagonally, at the window's edge and beyond it, and to an unrelated picture: the
// older snapshot comes back exactly, and moves the search covers cost about the pixels that came into view.
TEST(RewindPicture, MovedPicturesComeBackExactlyFromSmallEntries) {
  struct Move {
    int dx, dy;
    bool covered;
  };
  const Move moves[] = {{0, 0, true},   {2, 0, true}, {-3, 0, true},  {0, 5, true},
                        {-4, -6, true}, {8, 8, true}, {12, 0, false}, {500, 300, false}};
  for (const Move& m : moves) {
    const Bytes older = image_with_picture(0, 0, 1);
    const Bytes newer = image_with_picture(m.dx, m.dy, 2);
    RewindBuffer buffer;
    buffer.push(older);
    buffer.push(newer);
    const std::size_t entry = buffer.delta_bytes();
    if (m.covered) {
      // The pixels that came into view, plus a run's skip and length on each row.
      const std::size_t uncovered = 2 * (std::abs(m.dx) * screen_height + std::abs(m.dy) * screen_width);
      EXPECT_LT(entry, uncovered + 4 * screen_height + 100) << m.dx << "," << m.dy;
    }
    const std::span<const std::uint8_t> restored = buffer.step_back();
    EXPECT_TRUE(restored.size() == older.size() && std::equal(restored.begin(), restored.end(), older.begin()))
        << m.dx << "," << m.dy;
  }
}

TEST(RewindPicture, MalformedShiftsAreRefused) {
  const Bytes cut_short = {2, 100, 0, 0, 60};
  const Bytes too_few_rows = {1, 159, 0, 0};
  const Bytes too_many_rows = {2, 100, 0, 0, 61, 0, 0};
  const Bytes empty_group = {2, 0, 0, 0, 160, 0, 0};
  const Bytes beyond_window = {1, 160, 9, 0};
  const Bytes above_the_picture = {1, 160, 0, 0xFF};  // row 0 read from row -1
  const Bytes below_the_picture = {2, 159, 0, 0, 1, 0, 1};
  for (const Bytes& entry : {Bytes{}, cut_short, too_few_rows, too_many_rows, empty_group, beyond_window,
                             above_the_picture, below_the_picture}) {
    std::size_t pos = 0;
    PictureShifts shifts;
    EXPECT_FALSE(get_picture_shifts(entry, pos, shifts)) << entry.size();
  }
  const Bytes fine = {2, 1, 0xF8, 8, 159, 8, 0xFF, 7};
  std::size_t pos = 0;
  PictureShifts shifts;
  ASSERT_TRUE(get_picture_shifts(fine, pos, shifts));
  EXPECT_EQ(pos, 7u);
  EXPECT_EQ(shifts[0], (RowShift{-8, 8}));
  EXPECT_EQ(shifts[159], (RowShift{8, -1}));
}

TEST(RewindBuffer, KeepsAtMostTheEntryLimitAndClearsOnASizeChange) {
  RewindBuffer buffer;
  for (int i = 0; i < 1000; ++i) buffer.push(Bytes(32, static_cast<std::uint8_t>(i)));
  EXPECT_EQ(buffer.entry_count(), RewindBuffer::entry_limit_initial);
  buffer.push(Bytes(33, 0));
  EXPECT_FALSE(buffer.has_history()) << "a snapshot of another size cannot be a delta";
  EXPECT_TRUE(buffer.step_back().empty());
}

// Each length keeps its seconds of captures (one every second frame) once the game has played longer.
TEST(RewindBuffer, EachLengthKeepsItsSecondsOfHistory) {
  test::StandinRun run("30:8,32:0,40:10,500:20,900:10,1300:20,1700:10,2100:20,2500:10");
  struct Case {
    int seconds;
    std::size_t entries, bytes;
  };
  const Case cases[] = {{10, 300, 64u << 20}, {30, 900, 192u << 20}, {60, 1800, 256u << 20}, {120, 3600, 256u << 20}};
  for (const Case& c : cases) {
    RewindBuffer buffer;
    buffer.set_length(c.seconds);
    EXPECT_EQ(buffer.entry_limit(), c.entries) << c.seconds;
    EXPECT_EQ(buffer.byte_limit(), c.bytes) << c.seconds;
  }
  RewindBuffer buffer;
  buffer.set_length(30);
  buffer.follow(1);
  for (int frame = 0; frame < 35 * 60; ++frame) {
    run.step();
    buffer.capture(*run.machine);
  }
  EXPECT_EQ(buffer.entry_count(), 900u) << "30 s of history is 1800 frames";
  int steps = 0;
  while (!buffer.step_back().empty()) ++steps;
  EXPECT_EQ(steps, 900);
}

// A game whose memory changes wholly every frame: the history stops at its byte bound and holds
// fewer seconds, never more memory.
TEST(RewindBuffer, AHistoryOfChangingMemoryStaysWithinItsBound) {
  test::StandinRun run("");
  RewindBuffer buffer;
  buffer.set_length(10);
  buffer.follow(1);
  std::uint32_t noise = 12345;
  for (int capture = 0; capture < 600; ++capture) {
    for (std::uint8_t& byte : run.ewram()) {
      noise = noise * 1664525u + 1013904223u;
      byte = static_cast<std::uint8_t>(noise >> 24);
    }
    buffer.capture(*run.machine);
    buffer.capture(*run.machine);
    EXPECT_LE(buffer.delta_bytes(), buffer.byte_limit());
  }
  EXPECT_LT(buffer.entry_count(), buffer.entry_limit()) << "the bound did not shorten the history";
  // Besides the deltas: the newest snapshot, the one being written, and the encoding buffers.
  EXPECT_LE(buffer.memory_bytes(), buffer.byte_limit() + 8 * run.machine->save_snapshot().size());
}

TEST(RewindBuffer, StepsBackThroughPushedSnapshotsNewestFirst) {
  RewindBuffer buffer;
  for (std::uint8_t i = 1; i <= 3; ++i) buffer.push(Bytes(16, i));
  for (std::uint8_t expected : {2, 1}) {
    const auto restored = buffer.step_back();
    ASSERT_EQ(restored.size(), 16u);
    EXPECT_EQ(restored[5], expected);
  }
  EXPECT_TRUE(buffer.step_back().empty()) << "the oldest snapshot has nothing behind it";
  EXPECT_EQ(buffer.delta_bytes(), 0u);
}

// Thirty seconds of walking, then three seconds of rewind (one step a frame) land exactly on the
// moment six seconds earlier, and the game goes on from there as it did the first time.
TEST(RewindBuffer, ThreeSecondsOfRewindReturnSixSecondsOfGameTime) {
  const char* walk = "30:8,32:0,40:10,400:80,600:20,900:40,1200:10,1500:80";
  test::StandinRun run(walk);
  RewindBuffer buffer;
  buffer.follow(1);
  std::vector<std::string> snapshot_hash(1801), picture_hash(1802);
  while (run.frame < 1800) {
    run.step();
    buffer.capture(*run.machine);
    snapshot_hash[run.frame] = sha1_hex(run.machine->save_snapshot());
    picture_hash[run.frame] = sha1_hex(
        std::span(reinterpret_cast<const std::uint8_t*>(run.machine->frame_buffer), sizeof run.machine->frame_buffer));
  }
  EXPECT_EQ(buffer.entry_count(), RewindBuffer::entry_limit_running);
  EXPECT_LT(buffer.delta_bytes(), buffer.entry_count() * 4096)
      << "the scrolling picture is found moved in the newer one, not kept whole";
  std::span<const std::uint8_t> restored;
  for (int i = 0; i < 180; ++i) restored = buffer.step_back();
  ASSERT_FALSE(restored.empty());
  EXPECT_EQ(sha1_hex(restored), snapshot_hash[1440]);
  ASSERT_TRUE(run.machine->load_snapshot(restored).ok);
  EXPECT_EQ(sha1_hex(std::span(reinterpret_cast<const std::uint8_t*>(run.machine->frame_buffer),
                               sizeof run.machine->frame_buffer)),
            picture_hash[1440])
      << "the picture shown after the step is the one shown then";

  // Frame 1441 again, with the buttons the script held then (a fresh script catches up at once).
  test::StandinRun replay(walk);
  replay.machine = std::move(run.machine);
  replay.frame = 1440;
  replay.step();
  EXPECT_EQ(sha1_hex(std::span(reinterpret_cast<const std::uint8_t*>(replay.machine->frame_buffer),
                               sizeof replay.machine->frame_buffer)),
            picture_hash[1441]);
}

// A snapshot holds the 240 middle columns only: a rewound frame in the widescreen view gets its sides
// drawn again and looks as it did when it was played.
TEST(RewindBuffer, RestoredFrameGetsItsWidescreenPictureBack) {
  test::StandinRun run("30:8,32:0,40:10");
  run.machine->set_wide_margin(22);
  for (int i = 0; i < 200; ++i) run.step();  // walking through the meadow, a room that goes on sideways
  const Bytes snapshot = run.machine->save_snapshot();
  const std::vector<std::uint16_t> played = run.machine->wide_frame;
  ASSERT_TRUE(run.machine->room_active) << "the sides show the room, not black";
  for (int i = 0; i < 20; ++i) run.step();
  ASSERT_NE(run.machine->wide_frame, played) << "the picture scrolled on";
  ASSERT_TRUE(run.machine->load_snapshot(snapshot).ok);
  redraw_wide_frame(*run.machine);
  EXPECT_EQ(run.machine->wide_frame, played);
  EXPECT_EQ(sha1_hex(run.machine->save_snapshot()), sha1_hex(snapshot)) << "the emulated state is untouched";
}

// The history follows the game's number, not its machine: here the second game even runs on the same
// machine record, as a restarted game does when its machine lands where the old one was freed.
TEST(RewindBuffer, HistoryBelongsToOneGame) {
  test::StandinRun a("");
  RewindBuffer buffer;
  buffer.follow(1);
  for (int i = 0; i < 6; ++i) {
    a.step();
    buffer.capture(*a.machine);
  }
  EXPECT_EQ(buffer.entry_count(), 2u) << "a snapshot every second frame, the first without a delta";
  buffer.follow(1);
  EXPECT_TRUE(buffer.has_history());
  buffer.follow(2);
  EXPECT_FALSE(buffer.has_history());
}

struct SpeedCase {
  const char* name;
  SpeedInputs in;
  bool rewinding;
  int multiplier;
  const char* caption;
};

TEST(SpeedControl, DecidesRewindFastForwardAndCaption) {
  SpeedInputs base;
  base.playing = true;
  base.history_empty = false;
  auto with = [&](auto change) {
    SpeedInputs in = base;
    change(in);
    return in;
  };
  const SpeedCase cases[] = {
      {"idle", base, false, 1, ""},
      {"ff held, setting 2", with([](SpeedInputs& i) { i.fast_forward_held = true; }), false, 2, ">> Fast forward 2x"},
      {"ff toggled at 3x",
       with([](SpeedInputs& i) { i.fast_forward_toggle = true, i.fast_forward = FastForwardSpeed::x3; }), false, 3,
       ">> Fast forward 3x"},
      {"ff at 4x", with([](SpeedInputs& i) { i.fast_forward_held = true, i.fast_forward = FastForwardSpeed::x4; }),
       false, 4, ">> Fast forward 4x"},
      {"ff at 8x", with([](SpeedInputs& i) { i.fast_forward_held = true, i.fast_forward = FastForwardSpeed::x8; }),
       false, 8, ">> Fast forward 8x"},
      {"ff as fast as possible",
       with([](SpeedInputs& i) { i.fast_forward_held = true, i.fast_forward = FastForwardSpeed::unlimited; }), false, 8,
       ">> Fast forward (as fast as possible)"},
      {"slow motion", with([](SpeedInputs& i) { i.slow_motion_held = true; }), false, 1, "> Slow motion (half speed)"},
      {"ff wins over slow motion", with([](SpeedInputs& i) { i.slow_motion_held = true, i.fast_forward_held = true; }),
       false, 2, ">> Fast forward 2x"},
      {"rewind wins over ff", with([](SpeedInputs& i) { i.rewind_held = true, i.fast_forward_held = true; }), true, 1,
       "<< Rewind"},
      {"rewind, empty history", with([](SpeedInputs& i) { i.rewind_held = true, i.history_empty = true; }), true, 1,
       "<< Rewind (no older history)"},
      {"rewind in hardcore", with([](SpeedInputs& i) { i.rewind_held = true, i.hardcore = true; }), false, 1,
       "Rewind is off in RetroAchievements hardcore mode"},
      {"rewind turned off", with([](SpeedInputs& i) { i.rewind_held = true, i.rewind_enabled = false; }), false, 1,
       "Rewind is turned off (F1 > Controls)"},
      {"menu open or launcher", with([](SpeedInputs& i) { i.playing = false, i.fast_forward_held = true; }), false, 1,
       ""},
  };
  for (const SpeedCase& c : cases) {
    SpeedControl control;
    const SpeedDecision d = control.update(c.in);
    EXPECT_EQ(d.rewinding, c.rewinding) << c.name;
    EXPECT_EQ(d.multiplier, c.multiplier) << c.name;
    EXPECT_EQ(d.caption, c.caption) << c.name;
  }
}

// Stored speeds: what the menu wrote before ("2", "4") reads as it did, so do the other numbers of 4
// or more up to 7; "3", "8" and "max" are choices of their own now.
TEST(SpeedControl, StoredSpeedsReadAsTheirChoice) {
  struct Case {
    const char* stored;
    FastForwardSpeed speed;
  };
  const Case cases[] = {
      {"2", FastForwardSpeed::x2},          {"4", FastForwardSpeed::x4},    {"3", FastForwardSpeed::x3},
      {"5", FastForwardSpeed::x4},          {"7", FastForwardSpeed::x4},    {"8", FastForwardSpeed::x8},
      {"max", FastForwardSpeed::unlimited}, {"fast", FastForwardSpeed::x2}, {"", FastForwardSpeed::x2}};
  for (const Case& c : cases)
    EXPECT_EQ(FastForwardSpeed(choice_index(settings::fast_forward, c.stored)), c.speed) << c.stored;
}

// Frames per pass for each speed, from the pacing's 1 (or 2) frames: times the multiplier, half in
// slow motion (a frame every second pass), at least eight as fast as possible.
TEST(SpeedControl, EachSpeedGivesItsFramesPerPass) {
  struct Case {
    const char* name;
    FastForwardSpeed speed;
    bool fast, slow;
    int per_ten_passes;  // frames over ten passes of one paced frame
    bool unlimited;
  };
  const Case cases[] = {
      {"normal", FastForwardSpeed::x2, false, false, 10, false},
      {"2x", FastForwardSpeed::x2, true, false, 20, false},
      {"3x", FastForwardSpeed::x3, true, false, 30, false},
      {"4x", FastForwardSpeed::x4, true, false, 40, false},
      {"8x", FastForwardSpeed::x8, true, false, 80, false},
      {"max", FastForwardSpeed::unlimited, true, false, 80, true},
      {"slow motion", FastForwardSpeed::x4, false, true, 5, false},
  };
  for (const Case& c : cases) {
    SpeedControl control;
    SpeedInputs in;
    in.playing = true;
    in.fast_forward = c.speed;
    in.fast_forward_held = c.fast;
    in.slow_motion_held = c.slow;
    const SpeedDecision d = control.update(in);
    int frames = 0;
    for (int pass = 0; pass < 10; ++pass) frames += control.frames_for_pass(1);
    EXPECT_EQ(frames, c.per_ten_passes) << c.name;
    EXPECT_EQ(d.unlimited, c.unlimited) << c.name;
    EXPECT_EQ(control.frames_for_pass(2), c.slow ? 1 : 2 * d.multiplier) << c.name;
    EXPECT_EQ(control.audible(), !c.slow && d.multiplier <= 4) << c.name;
  }
}

TEST(SpeedControl, RefusalShowsOncePerPressAndAudioResetsOnChanges) {
  SpeedControl control;
  SpeedInputs in;
  in.playing = true;
  in.rewind_held = true;
  in.rewind_enabled = false;
  EXPECT_EQ(control.update(in).caption, rewind_refused_setting);
  EXPECT_EQ(control.update(in).caption, "") << "still the same press";
  in.rewind_held = false;
  control.update(in);
  in.rewind_held = true;
  EXPECT_EQ(control.update(in).caption, rewind_refused_setting) << "a new press";

  in = {};
  in.playing = true;
  in.fast_forward_held = true;
  SpeedDecision d = control.update(in);
  EXPECT_TRUE(d.reset_audio_average);
  EXPECT_FALSE(d.clear_audio) << "speeding up keeps the queued sound";
  in.fast_forward_held = false;
  d = control.update(in);
  EXPECT_TRUE(d.reset_audio_average);
  EXPECT_TRUE(d.clear_audio) << "back to normal speed drops the fast sound";
  in.rewind_held = true;
  in.history_empty = false;
  EXPECT_TRUE(control.update(in).clear_audio) << "rewinding starts on a silent stream";
  EXPECT_FALSE(control.update(in).clear_audio);
}

}  // namespace
}  // namespace quillmere
