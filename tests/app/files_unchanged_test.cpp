// The files a session leaves behind, byte for byte: a fresh start writes no settings file, and the
// battery save and the save states are the same as the program has always written for the same play. The
// expected fingerprints were taken from the program before its game logic moved out of App; they
// change only when the stand-in cartridge or a file format changes on purpose.
#include "base/sha1.h"
#include "storage/state_file.h"
#include "support/program_test.h"

#include <gtest/gtest.h>

namespace quillmere::test {
namespace {

// New game, walk, pick up a coin, Select saves the game (its battery file is written a second
// later), then walk again.
const std::string play = "30:8,32:0,40:10,100:0,110:4,112:0,150:10";
const std::string standin_sha1 = "4d0ab1d820035ec8817e3fe28c93b2d368ce11a6";
const std::string battery_sha1 = "073af3407e79da4b10359eafb4c1c59f59d7c73c";

std::string file_sha1(const std::filesystem::path& path) {
  const std::string bytes = read_text(path);
  return sha1_hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

struct SavedState {
  std::uint64_t play_frames = 0;
  std::string blobs_sha1;  // the thumbnail and the snapshot as stored, everything after the header
};

SavedState saved_state(const std::filesystem::path& path) {
  const std::string bytes = read_text(path);
  const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  StateFile file;
  EXPECT_TRUE(parse_state_file(data, false, file)) << path;
  EXPECT_EQ(file.rom_sha1, standin_sha1);
  EXPECT_EQ(file.label, "");
  return {file.play_frames, sha1_hex(data.subspan(std::min(file.blobs_offset, data.size())))};
}

class FilesUnchanged : public ProgramTest {};

TEST_F(FilesUnchanged, FreshStartInTheWindow) {
  // The state script saves slot 1 at frame 180; leaving at frame 240 writes the automatic state, which
  // never replaces a state saved on purpose, to the first empty slot.
  const ProcessResult r = run_quillmere(
      {"--pref-dir", "prefs", standin, "--frames", "240", "--mute", "--input", play, "--state-script", "180:s1"}, work);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::filesystem::path prefs = work / "prefs";
  // A fresh start stores no default: the only settings are the dump it played, now the launcher's ROM.
  const std::string absolute = std::filesystem::absolute(standin).lexically_normal().string();
  EXPECT_EQ(read_text(prefs / "settings.ini"),
            "# Quillmere settings\r\nrom.path = " + absolute + "\r\nrom.sha1 = " + standin_sha1 + "\r\n");
  EXPECT_EQ(file_sha1(prefs / "saves" / (standin_sha1 + ".sav")), battery_sha1);
  const std::filesystem::path states = prefs / "states" / standin_sha1;
  EXPECT_FALSE(std::filesystem::exists(states / "slot-1.bak"));
  const SavedState scripted = saved_state(states / "slot-1.qmst");
  EXPECT_EQ(scripted.play_frames, 180u);
  EXPECT_EQ(scripted.blobs_sha1, "a6eeb070b781fdb0aecf95e1e8ae735b5f2deb94");
  const SavedState automatic = saved_state(states / "slot-2.qmst");
  EXPECT_EQ(automatic.play_frames, 240u);
  EXPECT_EQ(automatic.blobs_sha1, "436c8fb3dbdbef401e637c4d5a4cff6ea04ddcbc");
  EXPECT_EQ(file_sha1(states / "slot-2.png"), "ec44a43978f4ff3478153dcf157f7f7574251fcb");
  EXPECT_EQ(read_text(states / "slot-2.auto"), "") << "the mark beside the automatic state is empty";
}

TEST_F(FilesUnchanged, BatteryOfAHeadlessRun) {
  const ProcessResult r =
      run_quillmere({"--pref-dir", "prefs", "--headless", "--game", standin, "--frames", "240", "--input", play}, work);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(file_sha1(work / "prefs" / "saves" / (standin_sha1 + ".sav")), battery_sha1);
}

}  // namespace
}  // namespace quillmere::test
