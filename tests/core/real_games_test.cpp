// Four real homebrew games (../shared/realgames) played for 1200 frames with its input script: every
// frame's picture, every sound sample and the snapshot after the last frame must hash to what the
// core produced before its speed work (fixtures/real_games_hashes.txt). The games are data outside the
// repository; each is given the supported header and size in memory, as bench/prepare_real_games.py
// writes its copies.
//
// QUILLMERE_RECORD_REAL_GAMES=1 prints the hashes in the file's form instead of comparing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/input_script.h"
#include "base/sha1.h"
#include "core/machine.h"
#include "core/sound/sound.h"
#include "core_test_support.h"
#include "rom/rom_header.h"
#include "support/read_file.h"

namespace quillmere {
namespace {

constexpr int played_frames = 1200;
const std::filesystem::path games_dir = QUILLMERE_REALGAMES_DIR;

struct GameHashes {
  std::string picture, sound, snapshot;
};

// The game as an unpinned build accepts it: 16 MiB, padded with 0xFF, with the supported header.
std::vector<u8> prepared_image(const std::filesystem::path& game) {
  std::vector<u8> image = test::read_bytes(game);
  if (image.size() < supported_rom_size) image.resize(supported_rom_size, 0xFF);
  std::copy(expected_header.begin(), expected_header.end(), image.begin() + rom_header_offset);
  return image;
}

GameHashes play(const std::filesystem::path& game) {
  std::unique_ptr<Machine> machine = Machine::create(prepared_image(game), {});
  InputScript script(parse_input_script(test::read_text(games_dir / "play-input.txt")));
  Sha1 picture, sound;
  std::vector<s16> samples;
  for (int frame = 0; frame < played_frames; ++frame) {
    machine->set_keys(script.mask_for_frame(frame));
    machine->run_frame();
    picture.update({reinterpret_cast<const u8*>(machine->frame_buffer), sizeof machine->frame_buffer});
    samples.clear();
    take_samples(*machine, samples);
    sound.update({reinterpret_cast<const u8*>(samples.data()), samples.size() * sizeof(s16)});
  }
  const Sha1Digest picture_digest = picture.finish(), sound_digest = sound.finish();
  return {lowercase_hex(picture_digest), lowercase_hex(sound_digest), sha1_hex(machine->save_snapshot())};
}

// The recorded line of `name`: "<name> <picture> <sound> <snapshot>".
GameHashes recorded(const std::string& name) {
  std::istringstream lines(test::read_text(std::filesystem::path(QUILLMERE_CORE_FIXTURES) / "real_games_hashes.txt"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string game;
    GameHashes hashes;
    if (fields >> game >> hashes.picture >> hashes.sound >> hashes.snapshot && game == name) return hashes;
  }
  return {};
}

class RealGame : public ::testing::TestWithParam<const char*> {};

TEST_P(RealGame, PlaysAsBeforeFrameByFrame) {
  const std::string name = GetParam();
  if (!std::filesystem::exists(games_dir / (name + ".gba"))) {
    // CI has the games beside the repository and sets QUILLMERE_REQUIRE_TESTROMS=1; a player's clone may not.
    if (test::when_testrom_missing(std::getenv("QUILLMERE_REQUIRE_TESTROMS")) == test::MissingTestrom::fail)
      FAIL() << "real game not found, and QUILLMERE_REQUIRE_TESTROMS=1 requires it: " << games_dir / name;
    GTEST_SKIP() << "real game not found (the games are not part of the repository): " << games_dir / name;
  }
  const GameHashes now = play(games_dir / (name + ".gba"));
  if (std::getenv("QUILLMERE_RECORD_REAL_GAMES") != nullptr) {
    std::printf("%s %s %s %s\n", name.c_str(), now.picture.c_str(), now.sound.c_str(), now.snapshot.c_str());
    return;
  }
  const GameHashes before = recorded(name);
  ASSERT_FALSE(before.picture.empty()) << name << " has no recorded hashes";
  EXPECT_EQ(now.picture, before.picture) << name << ": the pictures of the 1200 frames differ";
  EXPECT_EQ(now.sound, before.sound) << name << ": the sound differs";
  EXPECT_EQ(now.snapshot, before.snapshot) << name << ": the machine's state after the last frame differs";
}

// Test names may not hold '-'.
std::string test_name(const ::testing::TestParamInfo<const char*>& game) {
  std::string name = game.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Games, RealGame,
                         ::testing::Values("hat-chooses-the-wizard", "skyland", "butano-fighter", "voxelburg"),
                         test_name);

}  // namespace
}  // namespace quillmere
