// The window driven with real key events on a private X server: the keyboard reaches the game, Esc
// opens the settings menu and stops the game until Esc closes it, and F11 remembers fullscreen.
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
    x.press("Down");  // from "Resume game" to "Settings"
    pause(500);
    x.press("Right");  // into the first page, where Backspace returns to the page list, not closing
    pause(500);
    x.press("BackSpace");  // Select would save the game if it ran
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

}  // namespace
}  // namespace quillmere::test
