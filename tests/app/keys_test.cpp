// The whole program with real key events on a private X server, as a smoke test: the keyboard reaches
// the game and F11 remembers fullscreen. Each step waits on what the program reports (its first
// second of frames, the battery file the game writes, the settings file), never on a fixed pause.
// The rules behind it (the menu stopping the game, the key that closes it staying out, the state
// hotkeys and Continue) are tested in-process in play_test.cpp.
#include "program_on_x.h"
#include "support/png_read.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace quillmere::test {
namespace {

const std::string standin_sha1 = "4d0ab1d820035ec8817e3fe28c93b2d368ce11a6";

class Keys : public ProgramOnX {
 protected:
  std::string battery() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(work / "prefs" / "saves", error))
      return read_text(entry.path());
    return {};
  }
  bool saved() const { return battery().find_first_not_of('\xFF') != std::string::npos; }
};

TEST_F(Keys, KeyboardPlaysAndF11RemembersFullscreen) {
  const pid_t game = start("--verbose " + quoted(standin));
  ASSERT_TRUE(x.focus_window("Quillmere")) << "no window within 30 s: " << read_text(work / "err.txt");
  ASSERT_TRUE(wait_until([&] { return read_text(work / "err.txt").find("quillmere: running") != std::string::npos; }))
      << read_text(work / "err.txt");
  // Start leaves the title for the first room, where Select (Backspace) saves the game. A Start that
  // lands in the room opens the journal and the next one closes it, so the pair is repeated until
  // the game has saved.
  bool saved_in_time = false;
  for (int attempt = 0; attempt < 20 && !saved_in_time; ++attempt) {
    x.press("Return");
    x.press("BackSpace");
    saved_in_time = wait_until([&] { return saved(); }, 3);
  }
  EXPECT_TRUE(saved_in_time) << "Select did not reach the game";
  x.press("F11");
  EXPECT_TRUE(wait_until([&] {
    return read_text(work / "prefs" / "settings.ini").find("display.fullscreen = 1\r\n") != std::string::npos;
  })) << "F11 did not store fullscreen";
  kill(game, SIGTERM);
  EXPECT_EQ(wait_for(game), 0) << read_text(work / "err.txt");
}

// The battery file cannot be written (its name is taken by a folder): a quit asks instead of dropping
// the progress; once the folder is gone, Enter (Try again) writes the save and the quit goes ahead.
TEST_F(Keys, QuittingWithTheSaveUnwrittenAsksFirst) {
  const std::filesystem::path blocked = work / "prefs" / "saves" / (standin_sha1 + ".sav");
  std::filesystem::create_directories(blocked);
  const std::string err = (work / "err.txt").string();
  const pid_t game = start(quoted(standin) + " --input 30:8,32:0,40:10,100:0,110:4,112:0");
  ASSERT_TRUE(x.focus_window("Quillmere")) << "no window within 30 s: " << read_text(work / "err.txt");
  ASSERT_TRUE(wait_until([&] {
    return read_text(err).find("warning: could not write save file") != std::string::npos;
  })) << read_text(err);
  kill(game, SIGTERM);  // as the window's close button does, a request to quit
  const std::string asked = "quillmere: The game's save could not be written; the player is asked before quitting\n";
  ASSERT_TRUE(wait_until([&] { return read_text(err).find(asked) != std::string::npos; })) << read_text(err);

  std::filesystem::remove(blocked);
  x.press("Return");  // Try again
  EXPECT_EQ(wait_for(game), 0) << read_text(err);
  EXPECT_NE(battery().find_first_not_of('\xFF'), std::string::npos) << "the kept progress reached the file";
}

// Restart on the launcher while the battery file's name is taken by a folder: the game saved at its
// frame 110, and each game's first scripted press (frame 30) is measured with --verbose, so a new game
// shows as one more such line.
class RestartQuestion : public Keys {
 protected:
  void SetUp() override {
    Keys::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories(blocked());
    game = start("--verbose " + quoted(standin) + " --input 30:8,32:0,40:10,100:0,110:4,112:0");
    ASSERT_TRUE(x.focus_window("Quillmere")) << "no window within 30 s: " << read_text(work / "err.txt");
    ASSERT_TRUE(wait_until([&] { return text().find("warning: could not write save file") != std::string::npos; }))
        << text();
    ASSERT_EQ(games(), 1);
  }
  std::string text() const { return read_text(work / "err.txt"); }
  int games() const { return count("quillmere: frame latency: the press at game frame 30 "); }
  int count(const std::string& line) const {
    const std::string all = text();
    int found = 0;
    for (std::size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++found;
    return found;
  }
  // Each line comes once its screen is drawn and one of its buttons has the keyboard focus.
  int questions() const { return count(asked); }
  int launcher_focused() const { return count("quillmere: the launcher has the keyboard focus\n"); }
  // A tap given a few frames: a key held longer repeats in the launcher's buttons. A new screen takes
  // its keyboard focus in its first frame, so the keys for it wait for what says it is shown.
  void tap(const char* key) const {
    x.xdotool(std::string("key ") + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Quit to launcher from the menu, then Restart: true once the player is asked.
  bool ask_to_restart() {
    tap("Escape");                                   // the menu, on "Resume game"
    for (int row = 0; row < 16; ++row) tap("Down");  // down to its last row, "Quit to launcher"
    tap("Return");
    if (!wait_until([&] { return launcher_focused() == 1; })) return false;
    tap("Down");    // from "Resume"
    tap("Return");  // Restart
    return wait_until([&] { return questions() == 1; });
  }

  std::filesystem::path blocked() const { return work / "prefs" / "saves" / (standin_sha1 + ".sav"); }
  const std::string asked = "quillmere: The game's save could not be written; the player is asked before restarting\n";
  pid_t game = -1;
};

// Going back keeps the paused game; once the folder is gone, Try again writes the save and the game
// starts afresh.
TEST_F(RestartQuestion, GoingBackKeepsTheGameAndTryAgainWritesTheSave) {
  ASSERT_TRUE(ask_to_restart()) << text();
  tap("Escape");  // Go back
  ASSERT_TRUE(wait_until([&] { return launcher_focused() == 2; })) << text();
  tap("Down");
  tap("Return");  // Restart, asked again
  ASSERT_TRUE(wait_until([&] { return questions() == 2; })) << text();
  EXPECT_EQ(games(), 1) << "the game went on without being asked";

  std::filesystem::remove(blocked());
  tap("Return");  // Try again
  EXPECT_TRUE(wait_until([&] { return saved(); })) << "the kept progress reached the file";
  EXPECT_TRUE(wait_until([&] { return games() == 2; })) << text();
  kill(game, SIGTERM);
  EXPECT_EQ(wait_for(game), 0) << text();
}

// Restart anyway says what was lost, and the program, which lost it, ends with status 1 even when its
// battery file can be written by then.
TEST_F(RestartQuestion, RestartAnywaySaysWhatWasLostAndTheRunFails) {
  ASSERT_TRUE(ask_to_restart()) << text();
  for (int button = 0; button < 3; ++button) tap("Right");  // past Export and Go back
  tap("Return");                                            // Restart anyway
  const std::string lost = "quillmere: The game's save could not be written: Is a directory: ";
  EXPECT_TRUE(wait_until([&] { return games() == 2; })) << text();
  EXPECT_NE(text().find(lost), std::string::npos) << text();
  std::filesystem::remove(blocked());
  kill(game, SIGTERM);
  EXPECT_EQ(wait_for(game), 1) << text();
}

// P pauses, F12 writes the picture as a PNG into the pictures folder (under a home of the test's
// own), and - lowers the stored volume. The PNG is the picture as shown: the window's own screenshot
// at the end of the run, of the same paused picture, holds the same pixels.
TEST_F(Keys, PauseScreenshotAndVolumeKeys) {
  const std::filesystem::path home = work / "home";
  std::filesystem::create_directories(home);
  const pid_t game = start_command(
      "cd " + quoted(work.string()) + " && HOME=" + quoted(home.string()) + " " + x.environment() +
      " XDG_CONFIG_HOME=" + quoted((home / ".config").string()) + " exec " + quoted(QUILLMERE_EXECUTABLE) +
      " --pref-dir prefs --mute --verbose --frames 1500 --screenshot s.bmp " + quoted(standin) + " 2>err.txt");
  ASSERT_TRUE(x.focus_window("Quillmere")) << "no window within 30 s: " << read_text(work / "err.txt");
  ASSERT_TRUE(wait_until([&] { return read_text(work / "err.txt").find("quillmere: running") != std::string::npos; }))
      << read_text(work / "err.txt");
  x.press("p");
  x.press("F12");
  const std::filesystem::path pictures = home / "Pictures" / "Quillmere";
  std::filesystem::path shot;
  EXPECT_TRUE(wait_until([&] {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(pictures, error)) shot = entry.path();
    return !shot.empty() && read_text(work / "err.txt").find("screenshot saved") != std::string::npos;
  })) << read_text(work / "err.txt");
  EXPECT_EQ(read_text(shot).substr(0, 8), "\x89PNG\r\n\x1a\n") << shot;
  EXPECT_TRUE(shot.filename().string().starts_with("Quillmere ")) << shot;
  x.press("minus");
  EXPECT_TRUE(wait_until([&] {
    return read_text(work / "prefs" / "settings.ini").find("audio.volume = 90\r\n") != std::string::npos;
  })) << "- did not lower the stored volume";
  EXPECT_EQ(wait_for(game), 0) << read_text(work / "err.txt");

  const PngPicture png = read_png(shot);
  SDL_Surface* window = SDL_LoadBMP((work / "s.bmp").string().c_str());
  ASSERT_NE(window, nullptr) << SDL_GetError();
  ASSERT_EQ(png.width, window->w);  // the picture fills the 720 x 480 window at three times
  ASSERT_EQ(png.height, window->h);
  // Away from the notice at the top right and the caption at the bottom left.
  int wrong = 0;
  for (int y = 160; y < 400; ++y) {
    for (int x = 0; x < png.width; ++x) {
      Uint8 r = 0, g = 0, b = 0, a = 0;
      SDL_ReadSurfacePixel(window, x, y, &r, &g, &b, &a);
      const std::uint8_t* p = &png.rgb[(std::size_t(y) * std::size_t(png.width) + std::size_t(x)) * 3];
      if (p[0] != r || p[1] != g || p[2] != b) ++wrong;
    }
  }
  SDL_DestroySurface(window);
  EXPECT_EQ(wrong, 0) << "the PNG is not the picture the window showed";
}

}  // namespace
}  // namespace quillmere::test
