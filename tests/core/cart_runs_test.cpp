// Our own cartridges run through whole frames, the way the player runs a game: an EEPROM written by
// DMA survives into a new machine through the battery file, and the sound carts play at the pitch
// and level they were written for (their recordings stay beside the built carts as WAV files).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/media_files.h"
#include "core/save.h"
#include "core/sound/sound.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<Machine> run_cart(const char* name, const fs::path& save, int frames) {
  auto m = Machine::create(read_bytes(cart_path(name)), save);
  for (int i = 0; i < frames; ++i) m->run_frame();
  return m;
}

TEST(CartRuns, EepromBlocksWrittenByDmaSurviveANewMachine) {
  const fs::path folder = fs::temp_directory_path() / "quillmere-tests" / "cart-eeprom";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path save = folder / "game.sav";

  auto first = run_cart("eeprom_dma", save, 60);
  ASSERT_EQ(first->cpu.r[12], 1u) << "first run: " << first->status_line();
  first->flush_save();
  ASSERT_TRUE(fs::exists(save));
  EXPECT_EQ(fs::file_size(save), 8192u);  // the 14-bit addresses make it a 64-kbit chip

  auto second = run_cart("eeprom_dma", save, 60);
  EXPECT_EQ(second->cpu.r[12], 2u) << "second run: " << second->status_line();

  // A reset of the same machine reloads the battery file as well.
  second->reset();
  for (int i = 0; i < 60; ++i) second->run_frame();
  EXPECT_EQ(second->cpu.r[12], 2u);
}

struct Tone {
  double hz;
  int peak;  // largest absolute sample
};

// Pitch from the rising zero crossings of the left channel, level from its peak.
Tone measure(const std::vector<s16>& stereo) {
  int crossings = 0, peak = 0;
  for (std::size_t i = 2; i < stereo.size(); i += 2) {
    if (stereo[i - 2] < 0 && stereo[i] >= 0) ++crossings;
    peak = std::max(peak, std::abs(int(stereo[i])));
  }
  const double seconds = double(stereo.size() / 2) / 32768.0;
  return {crossings / seconds, peak};
}

TEST(CartRuns, SoundCartsPlayAtTheirPitchAndLevel) {
  struct Case {
    const char* cart;
    double hz;
    int peak;
  };
  const Case cases[] = {{"sound_tone", 512, 5760}, {"sound_stream", 1024, 19200}};
  for (const Case& c : cases) {
    auto m = run_cart(c.cart, {}, 20);  // let the cart set up (the stream fills EWRAM first)
    std::vector<s16> ignored, samples;
    take_samples(*m, ignored);
    for (int i = 0; i < 60; ++i) {
      m->run_frame();
      take_samples(*m, samples);
    }
    ASSERT_GT(samples.size(), 60u * 548 * 2);
    // Kept beside the build for listening and measuring (sox, audacity).
    const fs::path wav = fs::path(QUILLMERE_CART_DIR) / (std::string(c.cart) + ".wav");
    EXPECT_TRUE(write_wav(wav, samples)) << wav;
    const Tone t = measure(samples);
    EXPECT_NEAR(t.hz, c.hz, c.hz * 0.01) << c.cart;
    EXPECT_NEAR(t.peak, c.peak, c.peak * 0.02) << c.cart;
    for (std::size_t i = 0; i < samples.size(); i += 2) ASSERT_EQ(samples[i], samples[i + 1]) << c.cart;
  }
}

}  // namespace
}  // namespace quillmere::test
