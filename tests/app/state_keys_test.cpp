// The save-state hotkeys pressed as a player presses them, on a private X server: quick save, save to
// a new slot, slot selection and quick load, and the launcher's Continue, seen in the slot files they
// leave.
#include "program_on_x.h"
#include "storage/state_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace quillmere::test {
namespace {

using std::chrono::milliseconds;

class StateKeys : public ProgramOnX {
protected:
    std::filesystem::path slot_file(int n) const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(work / "prefs" / "states", error))
            return entry.path() / ("slot-" + std::to_string(n) + ".qmst");
        return {};
    }
    // The slot's play time in frames, once its file is there and readable.
    std::optional<std::uint64_t> play_frames(int n) const {
        const std::string bytes = read_text(slot_file(n));
        StateFile file;
        const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (bytes.empty() || !parse_state_file(data, false, file)) return std::nullopt;
        return file.play_frames;
    }
    std::optional<std::uint64_t> wait_for_slot(int n) const {
        for (int i = 0; i < 100; ++i) {
            if (auto frames = play_frames(n)) return frames;
            std::this_thread::sleep_for(milliseconds(100));
        }
        return std::nullopt;
    }
};

TEST_F(StateKeys, SaveNewSlotSelectAndLoad) {
    const pid_t game = start(quoted(standin));
    ASSERT_TRUE(x.focus_window("Quillmere"));
    pause(3000);
    x.press("Prior");  // Page Up: quick save into the current slot, 1
    const std::optional<std::uint64_t> first = wait_for_slot(1);
    ASSERT_TRUE(first) << "Page Up saved nothing";
    pause(4000);
    x.press("F9");  // to a new slot: 2, which becomes current
    const std::optional<std::uint64_t> second = wait_for_slot(2);
    ASSERT_TRUE(second) << "F9 saved nothing";
    EXPECT_GT(*second, *first);
    x.press("F6");  // back to slot 1
    pause(300);
    x.press("Next");  // Page Down: load slot 1, then quit at once
    pause(300);
    kill(game, SIGTERM);
    EXPECT_EQ(wait_for(game), 0) << read_text(work / "err.txt");
    // Quitting saved the game into the current slot, 1: it went on from slot 1's moment, not slot 2's.
    const std::optional<std::uint64_t> automatic = play_frames(1);
    ASSERT_TRUE(automatic);
    EXPECT_GE(*automatic, *first);
    EXPECT_LT(*automatic, *second) << "Page Down did not load slot 1";
    EXPECT_NE(read_text(work / "prefs" / "settings.ini").find("states.current_slot = 1\r\n"), std::string::npos);
}

TEST_F(StateKeys, LauncherContinuesFromTheLatestState) {
    // 400 frames played and quit: the automatic state in slot 1 is the latest; then the ROM is
    // remembered, so the next start shows the launcher with Continue first.
    ASSERT_EQ(run_quillmere({"--pref-dir", "prefs", standin, "--frames", "400", "--mute"}, work).status, 0);
    ASSERT_EQ(run_quillmere({"--pref-dir", "prefs", "--select-rom", standin, "--frames", "1", "--mute"}, work).status, 0);
    const std::optional<std::uint64_t> saved = play_frames(1);
    ASSERT_TRUE(saved);
    const pid_t launcher = start("");
    ASSERT_TRUE(x.focus_window("Quillmere"));
    pause(4000);  // generous: on a busy machine the launcher may take a while to draw
    x.press("Return");  // Continue
    pause(6000);  // at least the 60 frames after which leaving writes the automatic state
    kill(launcher, SIGTERM);
    EXPECT_EQ(wait_for(launcher), 0) << read_text(work / "err.txt");
    // Play from power-on would have left a few seconds of frames; Continue went on from frame 400.
    const std::optional<std::uint64_t> automatic = play_frames(1);
    ASSERT_TRUE(automatic) << "no game was played";
    EXPECT_GT(*automatic, *saved) << "Continue did not load the latest state";
}

}  // namespace
}  // namespace quillmere::test
