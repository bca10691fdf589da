// Headless runs of our own stand-in game through the real executable: identity and timing lines,
// scripted input, the BMP and WAV outputs, the battery file, and the runs that are refused.
#include "support/program_test.h"
#include "support/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <regex>

namespace quillmere::test {
namespace {

class Headless : public ProgramTest {
 protected:
  ProcessResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--headless", "--game", standin, "--pref-dir", (work / "prefs").string()});
    return run_quillmere(args, work);
  }
  std::vector<std::uint8_t> bytes(const std::string& name) { return read_bytes(work / name); }
};

TEST_F(Headless, RunsSixHundredFramesByDefaultAndPrintsWhatItRan) {
  const ProcessResult r = run({});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::regex expected(
      "ROM: KESTRELGLENX \\[K7QE\\] rev 0\n"
      "SHA-1: [0-9a-f]{40} \\(header match, fingerprint not pinned\\)\n"
      "BIOS: built-in HLE\n"
      "ran 600 frames in [0-9]+\\.[0-9]{2} s \\([0-9]+ fps\\)\n"
      "pc=[0-9A-F]{8} cpsr=[0-9A-F]{8} [AT] .* frame=600\n");
  EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
}

TEST_F(Headless, ZeroFramesStillPrintTheTimingAndABlankFrame) {
  const ProcessResult r = run({"--frames", "0", "--dump-frame", "blank.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ran 0 frames in "), std::string::npos) << r.out;
  const auto bmp = bytes("blank.bmp");
  ASSERT_EQ(bmp.size(), 54u + 720u * 160u);
  EXPECT_TRUE(std::all_of(bmp.begin() + 54, bmp.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(Headless, ScriptedInputMovesTheGameAndTheSoundPlays) {
  // Start on frame 30, then walk right from frame 40: the camera scrolls with the hero.
  ASSERT_EQ(run({"--frames", "200", "--input", "30:8,32:0", "--dump-frame", "still.bmp"}).status, 0);
  const ProcessResult walked =
      run({"--frames", "200", "--input", "30:8,32:0,40:10", "--dump-frame", "walked.bmp", "--dump-audio", "walk.wav"});
  ASSERT_EQ(walked.status, 0) << walked.err;
  EXPECT_NE(bytes("still.bmp"), bytes("walked.bmp"));

  const auto wav = bytes("walk.wav");
  ASSERT_GT(wav.size(), 44u);
  // The first frame stops at line 160 of a fresh machine; every later one is 280,896 cycles long.
  const std::size_t cycles = 160u * 1232u + 199u * 280896u;
  EXPECT_NEAR(double(wav.size() - 44) / 4, double(cycles) / 512, 2.0);
  int peak = 0;
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
    peak = std::max(peak, std::abs(int(std::int16_t(wav[i] | wav[i + 1] << 8))));
  EXPECT_GT(peak, 2000) << "the music should be audible";
}

TEST_F(Headless, AGameSavePersistsInTheBatteryFileAcrossRuns) {
  // New game, pick up a coin, press Select to save.
  ASSERT_EQ(run({"--frames", "160", "--input", "30:8,32:0,40:10,100:0,110:4,112:0"}).status, 0);
  const auto saves = work / "prefs" / "saves";
  ASSERT_TRUE(std::filesystem::is_directory(saves));
  const auto save = std::filesystem::directory_iterator(saves)->path();
  EXPECT_EQ(save.extension(), ".sav");
  const std::string first = read_text(save);
  ASSERT_EQ(first.size(), 8192u);
  EXPECT_NE(first.find_first_not_of('\xFF'), std::string::npos) << "the save holds data";

  // A later run that only idles on the title keeps the save as it was.
  ASSERT_EQ(run({"--frames", "60"}).status, 0);
  EXPECT_EQ(read_text(save), first);
}

TEST_F(Headless, ARunWhoseSaveCannotBeWrittenFails) {
  // The game saves at frame 110; the battery file's name is taken by a folder.
  const auto blocked = work / "prefs" / "saves" / "4d0ab1d820035ec8817e3fe28c93b2d368ce11a6.sav";
  std::filesystem::create_directories(blocked);
  const ProcessResult r = run({"--frames", "160", "--input", "30:8,32:0,40:10,100:0,110:4,112:0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quillmere: The game's save could not be written: Is a directory: " + blocked.string() +
                       ". The progress made since it was last written is lost.\n"),
            std::string::npos)
      << r.err;
  // A run in which the game never saved has nothing to lose.
  EXPECT_EQ(run({"--frames", "60"}).status, 0);
}

TEST_F(Headless, RefusedRuns) {
  write_bytes(work / "zeros.bin", std::vector<std::uint8_t>(16384, 0));
  const ProcessResult bios = run({"--bios", "zeros.bin"});
  EXPECT_EQ(bios.status, 1);
  EXPECT_EQ(bios.err,
            "quillmere: BIOS zeros.bin is not the expected GBA BIOS (SHA-1 "
            "897256b6709e1a4da9daba92b6bde39ccfccd8c1)\n");
  // A BIOS that cannot be read says why instead of naming the fingerprint of nothing.
  std::filesystem::create_directories(work / "bios-folder");
  const ProcessResult folder = run({"--bios", "bios-folder"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "quillmere: BIOS bios-folder could not be read (it is a folder, not a file)\n");

  write_bytes(work / "europe.gba", supported_image("K7QP"));
  const ProcessResult europe = run_quillmere({"--headless", "--game", "europe.gba", "--pref-dir", "prefs"}, work);
  EXPECT_EQ(europe.status, 1);
  // Without a pinned fingerprint the dump is known by its header and size, and those are named.
  const std::string expected = build::pinned_sha1[0] == '\0'
                                   ? "Expected [K7QE] rev 0, 16777216 bytes\nGot [K7QP] rev 0, 16777216 bytes\n"
                                   : "Expected SHA-1 " + std::string(build::pinned_sha1) + "\nGot ";
  EXPECT_NE(europe.err.find("quillmere: This ROM is not the expected dump of Lanternvale: Ember Chronicle (USA).\n" +
                            expected),
            std::string::npos)
      << europe.err;

  write_bytes(work / "short.gba", std::vector<std::uint8_t>(100, 1));
  const ProcessResult tiny = run_quillmere({"--headless", "short.gba", "--pref-dir", "prefs"}, work);
  EXPECT_EQ(tiny.status, 1);
  EXPECT_EQ(tiny.err, "quillmere: Could not load short.gba: file size 100 is not a plausible GBA ROM\n");

  // A named pipe with no writer is refused at once instead of waiting for one.
  ASSERT_EQ(mkfifo((work / "pipe.gba").c_str(), 0600), 0);
  const ProcessResult pipe = run_quillmere({"--headless", "pipe.gba", "--pref-dir", "prefs"}, work);
  EXPECT_EQ(pipe.status, 1);
  EXPECT_EQ(pipe.err,
            "quillmere: Could not load pipe.gba: could not open pipe.gba (it is a named pipe, not a regular file)\n");

  std::filesystem::create_directory(work / "empty");
  const ProcessResult none = run_quillmere({"--headless", "--pref-dir", "prefs"}, work / "empty");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "quillmere: No ROM found. Pass the path to your own Lanternvale: Ember Chronicle dump, or "
            "put the .gba file in a 'rom' folder next to the game.\n");
}

// Every file and folder below `root` with its contents ("" for a folder).
std::map<std::string, std::string> folder_contents(const std::filesystem::path& root) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    contents[entry.path().lexically_relative(root).string()] = entry.is_directory() ? "" : read_text(entry.path());
  return contents;
}

// A smoke test or a benchmark reads the settings and writes the battery file; it neither moves a
// legacy automatic state into the slots nor rewrites the settings.
TEST_F(Headless, LeavesTheDataFolderAsItWasButForTheBatteryFile) {
  const ProcessResult first = run({"--frames", "1"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string sha1 = first.out.substr(first.out.find("SHA-1: ") + 7, 40);
  const auto prefs = work / "prefs";
  const auto states = prefs / "states" / sha1;
  std::filesystem::create_directories(states);
  write_text(states / "auto.qmst", "an automatic state of an earlier version");
  write_text(states / "slot-1.qmst", "a slot");
  write_text(prefs / "settings.ini", "states.current_slot = 0\r\ninput.turbo = on\r\n");
  const std::string battery = "saves/" + sha1 + ".sav";
  std::map<std::string, std::string> before = folder_contents(prefs);

  // New game, pick up a coin, Select saves: the battery file changes.
  ASSERT_EQ(run({"--frames", "160", "--input", "30:8,32:0,40:10,100:0,110:4,112:0"}).status, 0);
  std::map<std::string, std::string> after = folder_contents(prefs);
  EXPECT_NE(after[battery], before[battery]) << "the game saved";
  before.erase(battery);
  after.erase(battery);
  EXPECT_EQ(after, before);
}

TEST_F(Headless, AnUnwritableFrameDumpIsReportedButTheRunSucceeds) {
  const ProcessResult r = run({"--frames", "1", "--dump-frame", "missing/frame.bmp", "--dump-audio", "missing/a.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "quillmere: could not write missing/frame.bmp\n");
}

}  // namespace
}  // namespace quillmere::test
