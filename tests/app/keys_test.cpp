// The whole program with real key events on a private X server, as a smoke test: the keyboard reaches
// the game and F11 remembers fullscreen. Each step waits on what the program reports (its first
// second of frames, the battery file the game writes, the settings file), never on a fixed pause.
// The rules behind it (the menu stopping the game, the key that closes it staying out, the state
// hotkeys and Continue) are tested in-process in play_test.cpp.
#include "program_on_x.h"

#include <gtest/gtest.h>

namespace quillmere::test {
namespace {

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
  ASSERT_TRUE(x.focus_window("Quillmere"));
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

}  // namespace
}  // namespace quillmere::test
