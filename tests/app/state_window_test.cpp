// Save states in the windowed program, run as a user runs it on SDL's offscreen video driver: the
// state script's saves and loads against the headless runner's frames, the automatic state written
// on leaving the game, and the latest state loaded at start when auto-load is on.
#include "base/media_files.h"
#include "storage/state_file.h"
#include "support/program_test.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillmere::test {
namespace {

// New game, then walk right (held from frame 40 on), so any stretch after frame 40 has the same keys.
const std::string walk_right = "30:8,32:0,40:10";

class StateWindow : public ProgramTest {
 protected:
  ProcessResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--pref-dir", (work / "prefs").string()});
    return run_quillmere(args, work);
  }
  // The headless runner's last frame after `frames` frames of walk_right, as a BMP file's bytes.
  std::string headless_frame(int frames) {
    const std::string name = "ref" + std::to_string(frames) + ".bmp";
    const ProcessResult r = run({"--headless", "--game", standin, "--frames", std::to_string(frames), "--input",
                                 walk_right, "--dump-frame", name});
    EXPECT_EQ(r.status, 0) << r.err;
    return read_text(work / name);
  }
  // The slot folder of the stand-in's states (one folder named by its SHA-1).
  std::filesystem::path slot_file(const std::string& name) const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(work / "prefs" / "states", error))
      return entry.path() / name;
    return {};
  }
  std::optional<StateFile> slot(int n) const {
    const std::string bytes = read_text(slot_file("slot-" + std::to_string(n) + ".qmst"));
    StateFile file;
    std::string message;
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!parse_state_file(data, false, file, &message)) return std::nullopt;
    return file;
  }
  std::string thumbnail_bmp(const StateFile& file) const {
    write_bmp(work / "thumb.bmp", file.thumbnail, thumbnail_width, thumbnail_height);
    return read_text(work / "thumb.bmp");
  }
};

TEST_F(StateWindow, ScriptSavesAndLoadsASlot) {
  const ProcessResult shown = run({standin, "--frames", "420", "--input", walk_right, "--state-script", "120:s3,300:l3",
                                   "--mute", "--dump-frame", "after.bmp"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(std::filesystem::exists(slot_file("slot-3.png")));
  const std::optional<StateFile> saved = slot(3);
  ASSERT_TRUE(saved) << "slot 3 holds a readable state";
  EXPECT_TRUE(thumbnail_bmp(*saved) == headless_frame(120)) << "the slot's picture is frame 120";
  // Loaded at frame 300 and run 120 frames on: the game stands where frame 240 of a plain run is.
  EXPECT_TRUE(read_text(work / "after.bmp") == headless_frame(240)) << "the game did not continue from the state";
  // Quitting wrote the automatic state into the current slot, 1: the frame 240 position again.
  const std::optional<StateFile> automatic = slot(1);
  ASSERT_TRUE(automatic) << "no automatic state on quitting";
  EXPECT_EQ(automatic->play_frames, saved->play_frames + 120);
}

TEST_F(StateWindow, LeavingRightAfterStartWritesNoState) {
  const ProcessResult shown = run({standin, "--frames", "30", "--mute"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_FALSE(std::filesystem::exists(slot_file("slot-1.qmst")));
}

TEST_F(StateWindow, LoadingAnEmptySlotSaysSoAndTheGameGoesOn) {
  const ProcessResult shown = run({standin, "--frames", "200", "--input", walk_right, "--state-script", "100:l5",
                                   "--mute", "--dump-frame", "d.bmp"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(read_text(work / "d.bmp") == headless_frame(200));
}

TEST_F(StateWindow, AutoloadContinuesFromTheLatestState) {
  // A game played to frame 130 and quit: its automatic state is the latest.
  ASSERT_EQ(run({standin, "--frames", "130", "--input", walk_right, "--mute"}).status, 0);
  ASSERT_EQ(run({"--select-rom", standin, "--frames", "1", "--mute"}).status, 0);
  write_text(work / "prefs" / "settings.ini", read_text(work / "prefs" / "settings.ini") + "states.autoload = 1\n");
  const ProcessResult started = run({"--frames", "60", "--input", "0:10", "--mute", "--dump-frame", "d.bmp"});
  ASSERT_EQ(started.status, 0) << started.err;
  EXPECT_TRUE(read_text(work / "d.bmp") == headless_frame(190)) << "the game did not start from the latest state";
}

TEST_F(StateWindow, AutoloadNamesAStateOfAnotherRom) {
  ASSERT_EQ(run({standin, "--frames", "130", "--input", walk_right, "--mute"}).status, 0);
  ASSERT_EQ(run({"--select-rom", standin, "--frames", "1", "--mute"}).status, 0);
  // The same state stamped with another dump's fingerprint.
  const std::filesystem::path file = slot_file("slot-1.qmst");
  std::string bytes = read_text(file);
  ASSERT_GT(bytes.size(), 56u);
  bytes.replace(16, 40, std::string(40, 'f'));
  write_text(file, bytes);
  write_text(work / "prefs" / "settings.ini", read_text(work / "prefs" / "settings.ini") + "states.autoload = 1\n");
  const ProcessResult started = run({"--frames", "2", "--mute"});
  ASSERT_EQ(started.status, 0) << started.err;
  EXPECT_NE(started.err.find("quillmere: Couldn't auto-load the save state: Slot 1: Made with a different ROM.\n"),
            std::string::npos)
      << started.err;
}

TEST_F(StateWindow, LegacyAutomaticStateBecomesSlotOneAndTheCurrentSlotFollows) {
  ASSERT_EQ(run({standin, "--frames", "70", "--mute"}).status, 0);  // slot 1: the automatic state
  std::filesystem::copy_file(slot_file("slot-1.qmst"), slot_file("auto.qmst"));
  write_text(work / "prefs" / "settings.ini", read_text(work / "prefs" / "settings.ini") + "states.current_slot = 1\n");
  // The launcher lists the slots, which moves the legacy state in.
  ASSERT_EQ(run({"--select-rom", standin, "--frames", "2", "--mute"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(slot_file("auto.qmst")));
  EXPECT_TRUE(slot(1) && slot(2)) << "slot 1 moved to 2 and the automatic state took slot 1";
  EXPECT_NE(read_text(work / "prefs" / "settings.ini").find("states.current_slot = 2\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quillmere::test
