// The window driven with real key events on a private X server: the keyboard reaches the game, Esc
// opens the settings menu and stops the game until Esc closes it, the key that closes the menu stays
// out of the game, and F11 remembers fullscreen.
#include "program_on_x.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quillmere::test {
namespace {

using std::chrono::milliseconds;

class Keys : public ProgramOnX {
protected:
    std::string battery() const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(work / "prefs" / "saves", error))
            return read_text(entry.path());
        return {};
    }
    bool saved() const { return battery().find_first_not_of('\xFF') != std::string::npos; }
    bool wait_until_saved() const {
        for (int i = 0; i < 200 && !saved(); ++i) std::this_thread::sleep_for(milliseconds(100));
        return saved();
    }
};

TEST_F(Keys, KeyboardPlaysAndMenuStopsTheGame) {
    const pid_t game = start(quoted(standin));
    ASSERT_TRUE(x.focus_window("Quillmere"));
    // Generous pauses: on a busy machine the game may run well below its 60 frames a second.
    pause(4000);
    x.press("Return");  // Start on the title: a new game
    pause(4000);
    x.press("Escape");  // the settings menu: the game stops
    pause(500);
    // Right Shift is Select too, and the menu leaves it alone: it would save the game if the game ran.
    // (Moving through the menu first made the test depend on each key landing in a pass of its own.)
    x.press("Shift_R");
    pause(2500);
    EXPECT_FALSE(saved()) << "the game went on behind the menu";
    x.press("Escape");  // closes the menu; its release must not reopen it
    pause(500);
    x.press("BackSpace");
    EXPECT_TRUE(wait_until_saved()) << "Select did not reach the game";
    x.press("F11");
    pause(500);
    kill(game, SIGTERM);
    EXPECT_EQ(wait_for(game), 0) << read_text(work / "err.txt");
    EXPECT_NE(read_text(work / "prefs" / "settings.ini").find("display.fullscreen = 1\r\n"), std::string::npos);
}

// Back on the menu's rows closes it, and Backspace is also the game's Select: held on after the
// menu closed, it must not reach the game until it is pressed again.
TEST_F(Keys, TheKeyThatClosesTheMenuStaysOutOfTheGame) {
    const pid_t game = start(quoted(standin));
    ASSERT_TRUE(x.focus_window("Quillmere"));
    pause(4000);
    x.press("Return");  // a new game
    pause(4000);
    x.press("Escape");  // the menu, with "Resume game" focused
    pause(1000);
    x.press("BackSpace");  // closes the menu
    pause(2500);
    EXPECT_FALSE(saved()) << "the Backspace that closed the menu reached the game as Select";
    x.press("BackSpace");
    EXPECT_TRUE(wait_until_saved()) << "Select did not reach the game";
    kill(game, SIGTERM);
    EXPECT_EQ(wait_for(game), 0) << read_text(work / "err.txt");
}

}  // namespace
}  // namespace quillmere::test
