// The first-run window and the launcher in the real program on SDL's offscreen video driver: what a
// new player sees, the launcher after a ROM is chosen, and refused choices that leave the remembered
// ROM alone.
#include "support/program_test.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

// How many pixels of the BMP have exactly this colour (0xRRGGBB).
int pixels_of(const std::filesystem::path& bmp, std::uint32_t colour) {
  SDL_Surface* surface = SDL_LoadBMP(bmp.string().c_str());
  if (!surface) return -1;
  int count = 0;
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      Uint8 r = 0, g = 0, b = 0, a = 0;
      SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
      if ((std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b) == colour) ++count;
    }
  }
  SDL_DestroySurface(surface);
  return count;
}

constexpr std::uint32_t accent = 0xF06E04;   // the primary button
constexpr std::uint32_t warning = 0xF7BE28;  // the keyboard focus outline
constexpr std::uint32_t success = 0x34D399;  // the "ROM verified" dot

class Screens : public ProgramTest {
 protected:
  ProcessResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--pref-dir", "prefs", "--mute", "--window", "1280x800"});
    return run_quillmere(args, work);
  }
  std::string settings() const { return read_text(work / "prefs" / "settings.ini"); }
};

TEST_F(Screens, FirstRunShowsTheFocusedChooseButton) {
  const ProcessResult first = run({"--frames", "5", "--screenshot", "first.bmp"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_GT(pixels_of(work / "first.bmp", accent), 10000) << "the primary button";
  EXPECT_GT(pixels_of(work / "first.bmp", warning), 500) << "its focus outline";
  EXPECT_EQ(pixels_of(work / "first.bmp", success), 0) << "no ROM is verified yet";
}

TEST_F(Screens, LauncherAfterAChosenRom) {
  const ProcessResult chosen = run({"--select-rom", standin, "--frames", "30", "--screenshot", "launcher.bmp"});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_NE(settings().find("rom.path = " + standin), std::string::npos) << settings();
  EXPECT_GT(pixels_of(work / "launcher.bmp", accent), 10000) << "Play";
  EXPECT_GT(pixels_of(work / "launcher.bmp", warning), 500) << "Play has the focus";
  // The stand-in is accepted by its header alone: its dot is in the warning colour, as on the Game page.
  EXPECT_EQ(pixels_of(work / "launcher.bmp", success), 0) << "no green 'ROM verified' for a header match";
}

TEST_F(Screens, RefusedChoicesKeepTheRememberedRom) {
  ASSERT_EQ(run({"--select-rom", standin, "--frames", "1"}).status, 0);
  const std::string remembered = settings();
  ASSERT_NE(remembered.find("rom.sha1 = "), std::string::npos);

  write_bytes(work / "junk.gba", std::vector<std::uint8_t>(4096, 'x'));
  write_bytes(work / "short.gba", std::vector<std::uint8_t>(100, 1));
  std::filesystem::create_directory(work / "folder.gba");
  ASSERT_EQ(mkfifo((work / "pipe.gba").c_str(), 0600), 0);
  for (const char* bad : {"junk.gba", "short.gba", "folder.gba", "pipe.gba", "missing.gba"}) {
    const ProcessResult refused = run({"--select-rom", bad, "--frames", "2"});
    EXPECT_EQ(refused.status, 0) << bad << ": " << refused.err;
    EXPECT_EQ(settings(), remembered) << bad;
  }
}

}  // namespace
}  // namespace quillmere::test
