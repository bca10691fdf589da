// Run-ahead in the game session on the stand-in game: the real machine's state, its sound and its
// battery file are the same as without it, and the press shows one or two frames sooner.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/machine.h"
#include "rom/rom_check.h"
#include "session/frame_latency.h"
#include "session/game_session.h"
#include "storage/config.h"
#include "storage/data_folder.h"
#include "support/standin_rom.h"
#include "support/temp_folder.h"

namespace quillmere {
namespace {

// Walks, picks up coins, saves twice, spars, switches the lead, casts, opens and closes the journal,
// runs and goes down the stairs: a bit of everything the game does, over 2,100 frames.
constexpr const char* long_play =
    "30:8,32:0,40:10,100:0,110:4,112:0,130:40,190:0,200:100,202:0,230:200,232:0,260:8,262:0,300:8,302:0,"
    "330:12,400:0,410:1,412:0,440:90,520:0,530:4,532:0,600:20,700:0,710:80,800:0,810:12,900:0,1000:100,"
    "1002:0,1100:10,1300:0,1310:4,1312:0,1400:60,1500:0,1600:14,1800:0,1810:4,1812:0,1900:30,2000:0,"
    "2050:4,2052:0";
constexpr int long_play_frames = 2100;

// The window's side of a session, for runs nobody watches.
struct QuietHost final : SessionHost {
  void notify(const SessionNotice&) override {}
  void report(const std::string&, const std::string&) override {}
  void rumble(std::uint16_t, std::uint16_t, std::uint32_t) override {}
  void game_moved() override {}
  void show_game() override {}
};

// The game session as the window runs it (rewind history, rumble, cheats and battery writes
// included), with the long play as its input script and `frames_ahead` frames of run-ahead.
struct Player {
  Player(const std::filesystem::path& folder, int frames_ahead) : config(DataFolder{folder}) {
    SessionSetup setup;
    setup.run_ahead = frames_ahead;
    setup.input_script = long_play;
    session = std::make_unique<GameSession>(config, setup, host);
    const RomVerdict verdict = check_rom(QUILLMERE_CART_DIR "/standin.gba");
    EXPECT_TRUE(verdict.ok) << verdict.message;
    session->choose_rom(verdict);
    EXPECT_TRUE(session->start());
  }
  void frame() {
    shown = session->run_frame(0, true, 16);  // the widescreen view is drawn from the state ahead too
    sound.insert(sound.end(), session->samples().begin(), session->samples().end());
  }
  const Machine& machine() const { return *session->game(); }
  std::vector<u8> battery() const { return test::read_bytes(session->battery_path()); }

  Config config;
  QuietHost host;
  std::unique_ptr<GameSession> session;
  ShownPicture shown;
  std::vector<s16> sound;
};

TEST(RunAhead, LeavesTheRealStateSoundAndBatteryAsWithout) {
  const std::filesystem::path folder = test::fresh_folder();
  std::array<std::unique_ptr<Player>, 3> players;
  for (int n = 0; n < 3; ++n) players[n] = std::make_unique<Player>(folder / std::to_string(n), n);
  for (int frame = 0; frame < long_play_frames; ++frame) {
    for (auto& p : players) p->frame();
    const std::vector<u8> real = players[0]->machine().save_snapshot();
    for (int n = 1; n < 3; ++n) {
      ASSERT_EQ(players[n]->machine().save_snapshot(), real) << "run-ahead " << n << ", frame " << frame;
      ASSERT_TRUE(players[n]->shown.pixels) << "run-ahead " << n << " showed no picture at frame " << frame;
    }
    if (frame % 30 == 0) {
      const std::vector<u8> battery = players[0]->battery();
      for (int n = 1; n < 3; ++n) ASSERT_EQ(players[n]->battery(), battery) << "run-ahead " << n << ", frame " << frame;
    }
  }
  for (auto& p : players) p->session->flush_battery();
  const std::vector<u8> battery = players[0]->battery();
  EXPECT_GE(battery.size(), 512u) << "the script saves the game";
  for (int n = 1; n < 3; ++n) {
    EXPECT_EQ(players[n]->sound, players[0]->sound) << "run-ahead " << n;
    EXPECT_EQ(players[n]->battery(), battery) << "run-ahead " << n;
  }
  EXPECT_GT(players[0]->sound.size(), std::size_t(long_play_frames) * 600);
}

// The shown picture is the one of the frames ahead: while the keys stay the same, run-ahead 2 shows
// at frame f what the plain run shows at frame f + 2 (widescreen view included).
TEST(RunAhead, ShowsThePictureOfTheFramesAhead) {
  const std::filesystem::path folder = test::fresh_folder();
  Player plain(folder / "plain", 0);
  Player ahead(folder / "ahead", 2);
  std::vector<std::vector<u16>> plain_pictures, ahead_pictures;
  for (int frame = 0; frame < 100; ++frame) {
    plain.frame();
    ahead.frame();
    const ShownPicture p = machine_picture(plain.machine());
    plain_pictures.emplace_back(p.pixels, p.pixels + std::size_t(p.width) * screen_height);
    ahead_pictures.emplace_back(ahead.shown.pixels,
                                ahead.shown.pixels + std::size_t(ahead.shown.width) * screen_height);
  }
  // Right is held from frame 40 through 99: the hero walks and the camera scrolls.
  for (int frame = 40; frame <= 97; ++frame) {
    EXPECT_EQ(ahead_pictures[frame], plain_pictures[frame + 2]) << "frame " << frame;
    EXPECT_NE(ahead_pictures[frame], plain_pictures[frame]) << "frame " << frame;
  }
}

// The press shows run-ahead's number of frames sooner, but never before the frame that reads it.
TEST(RunAhead, CutsTheFrameLatencyByItsFrames) {
  const std::vector<u8> rom = test::standin_rom();
  int cut = 0;  // frames some case showed sooner (the stand-in shows its presses within two frames)
  for (const LatencyCase& c : standin_latency_cases()) {
    const int plain = frames_until_press_shows(rom, c, 0);
    ASSERT_GE(plain, 1) << c.name << ": the press never showed";
    for (int n = 1; n <= 2; ++n) {
      const int ahead = frames_until_press_shows(rom, c, n);
      EXPECT_EQ(ahead, std::max(plain - n, 1)) << c.name << ", run-ahead " << n;
      cut = std::max(cut, plain - ahead);
    }
  }
  EXPECT_EQ(cut, 1) << "walking shows one frame sooner";
}

}  // namespace
}  // namespace quillmere
