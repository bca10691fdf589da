// The windowed program run as a user runs it, on SDL's offscreen video driver: what it shows compared
// with the headless runner's frames, the test pattern, the battery file at every way of quitting, the
// ROM choice from the command line and a run without any display.
#include "support/program_test.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace quillmere::test {
namespace {

// New game, walk right over coins and thorns: frame 300 is deep in the meadow.
const std::string walk_right = "30:8,32:0,40:10";
// New game, pick up a coin, press Select to save at frame 110.
const std::string save_at_110 = "30:8,32:0,40:10,100:0,110:4,112:0";

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB
  std::uint32_t at(int x, int y) const { return rgb[std::size_t(y * width + x)]; }
};

Picture load_bmp(const std::filesystem::path& path) {
  Picture picture;
  SDL_Surface* surface = SDL_LoadBMP(path.string().c_str());
  if (!surface) return picture;
  picture.width = surface->w;
  picture.height = surface->h;
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      Uint8 r = 0, g = 0, b = 0, a = 0;
      SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
      picture.rgb.push_back(std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b);
    }
  }
  SDL_DestroySurface(surface);
  return picture;
}

// Counts the pixels of `shown` that differ from `frame` enlarged `scale` times at (0, 0), naming the first.
int differences(const Picture& shown, const Picture& frame, int scale) {
  int wrong = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (shown.at(x, y) == frame.at(x / scale, y / scale)) continue;
      if (wrong++ == 0)
        ADD_FAILURE() << "first difference at " << x << "," << y << ": " << std::hex << shown.at(x, y) << " instead of "
                      << frame.at(x / scale, y / scale);
    }
  }
  return wrong;
}

class Window : public ProgramTest {
 protected:
  ProcessResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--pref-dir", (work / "prefs").string()});
    return run_quillmere(args, work);
  }
  std::filesystem::path saves() const { return work / "prefs" / "saves"; }
  // The battery file's contents; empty when there is none.
  std::string battery() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(saves(), error)) return read_text(entry.path());
    return {};
  }
};

TEST_F(Window, ShowsTheHeadlessFrameScaledFourTimes) {
  const ProcessResult headless =
      run({"--headless", "--game", standin, "--frames", "300", "--input", walk_right, "--dump-frame", "ref.bmp"});
  ASSERT_EQ(headless.status, 0) << headless.err;
  // The one windowed run on SDL's default renderer, which players get; the others use its software
  // renderer (tests/CMakeLists.txt says why).
  const std::string renderer = std::getenv("SDL_RENDER_DRIVER") ? std::getenv("SDL_RENDER_DRIVER") : "";
  unsetenv("SDL_RENDER_DRIVER");
  const ProcessResult shown = run({standin, "--window", "960x640", "--frames", "300", "--input", walk_right, "--mute",
                                   "--screenshot", "s.bmp", "--dump-frame", "dump.bmp"});
  if (!renderer.empty()) setenv("SDL_RENDER_DRIVER", renderer.c_str(), 1);
  ASSERT_EQ(shown.status, 0) << shown.err;
  const Picture frame = load_bmp(work / "ref.bmp");
  const Picture screenshot = load_bmp(work / "s.bmp");
  ASSERT_EQ(frame.width, 240);
  ASSERT_EQ(screenshot.width, 960);
  ASSERT_EQ(screenshot.height, 640);
  EXPECT_EQ(differences(screenshot, frame, 4), 0);
  // The frame dump of a windowed run is the same file the headless runner writes.
  EXPECT_EQ(read_text(work / "dump.bmp"), read_text(work / "ref.bmp"));
}

TEST_F(Window, TestPatternPixelForPixel) {
  const ProcessResult shown =
      run({"--test-pattern", "--window", "960x640", "--frames", "240", "--mute", "--screenshot", "t.bmp"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const Picture screenshot = load_bmp(work / "t.bmp");
  ASSERT_EQ(screenshot.width, 960);
  ASSERT_EQ(screenshot.height, 640);
  // The 240th frame is loop frame 239; the start caption has expired by then.
  Picture pattern{240, 160, {}};
  auto widen = [](int c) { return std::uint32_t((c << 3) | (c >> 2)); };
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 240; ++x)
      pattern.rgb.push_back(widen(31 * x / 239) << 16 | widen(31 * y / 159) << 8 | widen((x + y + 239 / 2) % 32));
  EXPECT_EQ(differences(screenshot, pattern, 4), 0);
}

TEST_F(Window, QuittingWritesTheBatteryFile) {
  // The save happens at frame 110; the machine's own write would come a second later, after the
  // run ended, so the file can only come from the shutdown.
  const ProcessResult shown = run({standin, "--frames", "125", "--input", save_at_110, "--mute"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(battery().find_first_not_of('\xFF'), std::string::npos) << "the save holds data";
}

TEST_F(Window, ARunThatEndsWithTheSaveUnwrittenSaysSoAndFails) {
  // The battery file's name is taken by a folder, so the game's save at frame 110 cannot be written.
  std::filesystem::create_directories(saves() / "4d0ab1d820035ec8817e3fe28c93b2d368ce11a6.sav");
  const ProcessResult r = run({standin, "--frames", "125", "--input", save_at_110, "--mute"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quillmere: The game's save could not be written: Is a directory: "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(". The progress made since it was last written is lost.\n"), std::string::npos) << r.err;
}

TEST_F(Window, TerminationEndsInAnOrderlyWay) {
  const std::string command = "cd " + quoted(work.string()) + " && XDG_DATA_HOME=" + quoted((work / "xdg").string()) +
                              " exec " + quoted(QUILLMERE_EXECUTABLE) + " --pref-dir prefs " + quoted(standin) +
                              " --mute --input " + save_at_110 + " 2>err.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once the game's save is on disk, terminate: the run must end through the shutdown (status 0),
  // not die of the signal. (That the shutdown itself writes the file: QuittingWritesTheBatteryFile.)
  for (int wait = 0; wait < 600 && battery().find_first_not_of('\xFF') == std::string::npos; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal instead of shutting down";
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_text(work / "err.txt");
  EXPECT_NE(battery().find_first_not_of('\xFF'), std::string::npos) << "the save holds data";
}

TEST_F(Window, LauncherRunsTheTitleScreenBehindIt) {
  // A chosen ROM and no --play: the launcher, with the attract machine running from power-on.
  const ProcessResult headless = run({"--headless", "--game", standin, "--frames", "90", "--dump-frame", "ref.bmp"});
  ASSERT_EQ(headless.status, 0) << headless.err;
  const ProcessResult chosen = run({"--select-rom", standin, "--frames", "1", "--mute"});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  const std::string settings = read_text(work / "prefs" / "settings.ini");
  EXPECT_NE(settings.find("rom.path = " + standin), std::string::npos) << settings;

  const ProcessResult launcher = run({"--frames", "90", "--mute", "--dump-frame", "attract.bmp"});
  ASSERT_EQ(launcher.status, 0) << launcher.err;
  EXPECT_EQ(read_text(work / "attract.bmp"), read_text(work / "ref.bmp"));
  EXPECT_EQ(battery(), "") << "the machine behind the launcher writes no battery file";
}

TEST_F(Window, SettingsOpenedAtStartHoldTheGame) {
  const ProcessResult headless = run({"--headless", "--game", standin, "--frames", "0", "--dump-frame", "ref.bmp"});
  ASSERT_EQ(headless.status, 0) << headless.err;
  const ProcessResult shown =
      run({standin, "--open-settings", "controls", "--frames", "30", "--mute", "--dump-frame", "held.bmp"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(read_text(work / "held.bmp") == read_text(work / "ref.bmp")) << "the game ran behind the menu";
}

TEST_F(Window, StartingAndOpeningControlsStoreNoDefaults) {
  // A missing key means its default, so neither a first start nor a look at the Controls page has
  // anything to write about the controls.
  const ProcessResult first = run({standin, "--frames", "10", "--mute"});
  ASSERT_EQ(first.status, 0) << first.err;
  const ProcessResult controls = run({standin, "--open-settings", "controls", "--frames", "30", "--mute"});
  ASSERT_EQ(controls.status, 0) << controls.err;
  const std::string settings = read_text(work / "prefs" / "settings.ini");
  EXPECT_EQ(settings.find("input."), std::string::npos) << settings;
}

TEST_F(Window, ControllerLayoutsComeFromTheSettingsFolder) {
  std::filesystem::create_directories(work / "prefs");
  write_text(work / "prefs" / "gamecontrollerdb.txt",
             "# two layouts\n"
             "03000000aaaa00000100000000000000,Test Pad One,a:b0,b:b1,platform:Linux,\n"
             "03000000aaaa00000200000000000000,Test Pad Two,a:b0,b:b1,platform:Linux,\n");
  const ProcessResult shown = run({"--frames", "1", "--mute"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.err.find("gamecontrollerdb.txt: 2 controller layout(s) added\n"), std::string::npos) << shown.err;
}

// A dump played from the command line becomes the launcher's ROM: a shortcut made while playing it
// (which starts the program with --play and no ROM, in the default data folder) plays the same game.
TEST_F(Window, TheShortcutPlaysTheDumpGivenOnTheCommandLine) {
  ASSERT_EQ(run_quillmere({standin, "--frames", "2", "--mute"}, work).status, 0);
  const ProcessResult made = run_quillmere({"--create-shortcut", "applications"}, work);
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string entry = read_text(work / "xdg" / "applications" / "Quillmere.desktop");
  const std::string exec = "Exec=\"" + std::string(QUILLMERE_EXECUTABLE) + "\" --play\n";
  ASSERT_NE(entry.find(exec), std::string::npos) << entry;

  const ProcessResult played = run_quillmere({"--play", "--frames", "70", "--mute"}, work);
  ASSERT_EQ(played.status, 0) << played.err;
  EXPECT_EQ(played.err.find("Couldn't start the game"), std::string::npos) << played.err;
  const auto data = work / "xdg" / "Quillmere" / "Quillmere";
  const std::string settings = read_text(data / "settings.ini");
  const std::string absolute = std::filesystem::absolute(standin).lexically_normal().string();
  EXPECT_NE(settings.find("rom.path = " + absolute + "\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("rom.sha1 = "), std::string::npos) << settings;
  // Seventy frames of play leave the automatic state in slot 1.
  std::error_code error;
  std::size_t states = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(data / "states", error))
    states += file.path().filename() == "slot-1.qmst";
  EXPECT_EQ(states, 1u) << "the game did not run";
}

// A launcher's ROM that still works stays the launcher's ROM when another dump is played once.
TEST_F(Window, APlayedDumpLeavesAWorkingLauncherRomInPlace) {
  std::filesystem::copy_file(standin, work / "mine.gba");
  ASSERT_EQ(run({"--prepare", "--game", "mine.gba"}).status, 0);
  const std::string chosen = read_text(work / "prefs" / "settings.ini");
  ASSERT_EQ(run({standin, "--frames", "2", "--mute"}).status, 0);
  EXPECT_EQ(read_text(work / "prefs" / "settings.ini"), chosen);
}

TEST_F(Window, PlayWithoutARomSaysWhy) {
  const ProcessResult shown = run({"--play", "--frames", "2", "--mute"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.err.find("quillmere: Couldn't start the game: No ROM is chosen yet.\n"), std::string::npos)
      << shown.err;
  EXPECT_EQ(shown.err.find("controller layout"), std::string::npos) << "no layout file, no message";
}

// With --verbose, each press of the input script is measured in shown frames: run-ahead shows the
// hero's first step sooner, down to the first frame that reads the press.
TEST_F(Window, VerboseRunsReportTheFrameLatencyOfScriptedPresses) {
  const auto latency = [&](const char* run_ahead) {
    const ProcessResult shown = run({standin, "--verbose", "--mute", "--frames", "140", "--run-ahead", run_ahead,
                                     "--input", "30:8,32:0,120:10,135:0"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    const std::string line = "quillmere: frame latency: the press at game frame 120 showed after ";
    const std::size_t at = shown.err.find(line);
    EXPECT_NE(at, std::string::npos) << shown.err;
    return at == std::string::npos ? -1 : std::atoi(shown.err.c_str() + at + line.size());
  };
  const int plain = latency("0");
  ASSERT_GE(plain, 2) << "the stand-in shows a step a frame or more after the press";
  EXPECT_EQ(latency("1"), std::max(plain - 1, 1));
  EXPECT_EQ(latency("2"), std::max(plain - 2, 1));
}

// A refused BIOS file is announced however the game starts, not only in the launcher.
TEST_F(Window, ARefusedBiosIsAnnouncedWhereverTheGameStarts) {
  write_text(work / "zeros.bin", std::string(16384, '\0'));
  const std::string announced =
      "quillmere: BIOS file not used: The BIOS file is not the retail GBA BIOS; using the built-in BIOS.\n";
  const auto announcements = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--bios", "zeros.bin", "--frames", "2", "--mute"});
    const ProcessResult shown = run(all);
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::size_t count = 0;
    for (std::size_t at = shown.err.find(announced); at != std::string::npos; at = shown.err.find(announced, at + 1))
      ++count;
    return count;
  };
  EXPECT_EQ(announcements({standin}), 1u) << "a ROM named on the command line";
  ASSERT_EQ(run({"--select-rom", standin, "--frames", "1", "--mute"}).status, 0);
  EXPECT_EQ(announcements({}), 0u) << "the launcher shows its own notice under its buttons";
  EXPECT_EQ(announcements({"--play"}), 1u) << "--play";
  write_text(work / "prefs" / "settings.ini", read_text(work / "prefs" / "settings.ini") + "states.autoload = 1\n");
  EXPECT_EQ(announcements({}), 1u) << "auto-loading the latest state";
}

TEST_F(Window, NoDisplayEndsWithAMessage) {
  const std::string command = "cd " + quoted(work.string()) +
                              " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEO_DRIVER=x11,wayland " +
                              quoted(QUILLMERE_EXECUTABLE) + " --pref-dir prefs --mute 2>err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string err = read_text(work / "err.txt");
  EXPECT_NE(err.find("SDL_Init failed: "), std::string::npos) << err;
  EXPECT_EQ(err.find("could not create window"), std::string::npos) << err;
}

}  // namespace
}  // namespace quillmere::test
