// The executable as the external launcher and users call it: exit statuses and exact output.
#include "build_config.h"
#include "build_version.h"
#include "main/options.h"
#include "support/run_quillmere.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quillmere {
namespace {

using test::fresh_folder;
using test::ProcessResult;
using test::read_text;
using test::run_quillmere;
using test::supported_image;
using test::write_bytes;

TEST(CommandLine, HelpPrintsTheUsageAndIgnoresTheRest) {
  const auto work = fresh_folder();
  const ProcessResult run = run_quillmere({"--help", "extra"}, work);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, usage_text());
  EXPECT_EQ(run.err, "");
}

TEST(CommandLine, VersionPrintsTheBuildsVersionAndOpensNoWindow) {
  const auto work = fresh_folder();
  // No display either: a window, or a ROM named "--version", would fail here.
  const ProcessResult run = run_quillmere({"--version", "game.gba"}, work);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Quillmere " + std::string(build::version) + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_NE(usage_text().find("\n  --version          print the version and exit\n"), std::string::npos);
}

TEST(CommandLine, OutputToAClosedPipeFailsQuietly) {
  // The reader is gone before the program writes a line: the write fails, the program goes on.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  // The read end is closed before the fork, so the child inherits no copy of it. A copy left open
  // in the child would count as a reader, and its writes would then succeed.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child puts the pipe's write end in place of its standard output and becomes the program.
  // If execl returns, _exit ends the child at once, so it never runs on into the rest of the test
  // as a second copy.
  if (child == 0) {
    ::dup2(ends[1], 1);
    ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    ::execl(QUILLMERE_EXECUTABLE, QUILLMERE_EXECUTABLE, "--help", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // With SIGPIPE at its default action, a write to a pipe without a reader kills the process.
  // Passing here means that the program itself changed how it takes that signal or that write.
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status));
}

TEST(CommandLine, LicencesPrintTheThreeTextsInFull) {
  const auto work = fresh_folder();
  const ProcessResult run = run_quillmere({"--licenses"}, work);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Each file's whole content, in order, each followed by one blank line.
  std::string expected;
  for (const char* file : {"LICENSE", "assets/licenses/third-party.txt", "assets/licenses/fonts.txt"}) {
    std::string text = read_text(std::filesystem::path(QUILLMERE_SOURCE_DIR) / file);
    // A text this short stops the test, so an emptied file cannot pass by matching output that is
    // just as empty.
    ASSERT_GT(text.size(), 1000u) << file;
    while (text.ends_with('\n')) text.pop_back();
    // However many newlines a file ends with, they are stripped and exactly two go back: one ends
    // the last line, the other makes the blank line.
    expected += text + "\n\n";
  }
  EXPECT_EQ(run.out, expected);
}

TEST(CommandLine, NoticesHaveASectionForEveryShippedComponent) {
  const std::string notices =
      read_text(std::filesystem::path(QUILLMERE_SOURCE_DIR) / "assets/licenses/third-party.txt");
  EXPECT_TRUE(notices.starts_with("# Third-party notices\n"));
  // The newlines around the heading make it match a whole line, so a component that is only
  // mentioned in another one's text does not count.
  for (const char* section : {"SDL 3", "Dear ImGui", "rcheevos", "stb_image", "DM Sans font", "Lucide icons", "zlib",
                              "libcurl", "libsecret", "libXi"})
    EXPECT_NE(notices.find(std::string("\n## ") + section + "\n"), std::string::npos) << section;
}

TEST(CommandLine, PrepareWithAMissingFile) {
  const auto work = fresh_folder();
  const ProcessResult run = run_quillmere({"--prepare", "--game", "missing.gba"}, work);
  // Status 2 means there is no usable path to a ROM, as with a missing file or no --game at all; a
  // file that is found but turned down gives 3.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "progress 0.1 Checking your ROM\n");
  EXPECT_EQ(run.err, "quillmere: The ROM file could not be found: missing.gba\n");
  const ProcessResult no_rom = run_quillmere({"--prepare"}, work);
  EXPECT_EQ(no_rom.status, 2);
}

TEST(CommandLine, PrepareRejectsOtherFiles) {
  const auto work = fresh_folder();
  // Readable and not empty, but without a valid ROM header.
  write_bytes(work / "notes.gba", std::vector<std::uint8_t>(4096, 'x'));
  const ProcessResult junk = run_quillmere({"--prepare", "--game", "notes.gba", "--pref-dir", "prefs"}, work);
  EXPECT_EQ(junk.status, 3);
  EXPECT_EQ(junk.out, "progress 0.1 Checking your ROM\n");
  EXPECT_EQ(junk.err, "quillmere: That file is not a Game Boy Advance ROM.\n");

  // Nobody writes to this pipe, so a plain blocking open for reading would wait forever. The
  // program has to notice the file type first.
  ASSERT_EQ(mkfifo((work / "pipe.gba").c_str(), 0600), 0);
  const ProcessResult pipe = run_quillmere({"--prepare", "--game", "pipe.gba", "--pref-dir", "prefs"}, work);
  EXPECT_EQ(pipe.status, 3);
  EXPECT_EQ(pipe.err, "quillmere: That file is not a Game Boy Advance ROM.\n");

  write_bytes(work / "europe.gba", supported_image("K7QP"));
  const ProcessResult europe = run_quillmere({"--prepare", "--game", "europe.gba", "--pref-dir", "prefs"}, work);
  EXPECT_EQ(europe.status, 3);
  // Searching with rfind from position 0 can match only at the very start, so this line must come
  // first while more text may follow it.
  EXPECT_EQ(europe.err.rfind("quillmere: That ROM is a European release of Lanternvale: Ember Chronicle.\n", 0), 0u)
      << europe.err;
  // The three runs share this prefs folder, so this covers all of them: a refused ROM leaves no
  // settings behind.
  EXPECT_FALSE(std::filesystem::exists(work / "prefs" / "settings.ini"));
}

TEST(CommandLine, PrepareRemembersTheSupportedRom) {
  // The generated image matches by its header, not by a real dump's fingerprint, so a build that
  // pins one would refuse it.
  if (build::pinned_sha1[0] != '\0') GTEST_SKIP() << "this build pins the ROM fingerprint";
  const auto work = fresh_folder();
  write_bytes(work / "game.gba", supported_image());
  std::filesystem::create_directories(work / "prefs");
  // An unrelated setting with a bare newline. It must survive the save, and it comes back with the
  // CRLF line end that the program writes.
  test::write_text(work / "prefs" / "settings.ini", "audio.volume = 40\n");
  const ProcessResult run = run_quillmere({"--prepare", "--game", "game.gba", "--pref-dir", "prefs"}, work);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "progress 0.1 Checking your ROM\nprogress 0.9 Saving your ROM choice\nprogress 1 Ready\n");
  const std::string settings = read_text(work / "prefs" / "settings.ini");
  EXPECT_NE(settings.find("audio.volume = 40\r\n"), std::string::npos) << settings;
  // The ROM was given as a relative name but is stored with its full path, so it can be found from
  // another working folder.
  EXPECT_NE(settings.find("rom.path = " + (work / "game.gba").string() + "\r\n"), std::string::npos) << settings;
  const auto sha_at = settings.find("rom.sha1 = ");
  ASSERT_NE(sha_at, std::string::npos);
  // The key with its equals sign and spaces takes 11 characters and a SHA-1 in hex 40, so the line
  // must end exactly 51 characters after its start.
  EXPECT_EQ(settings.substr(sha_at + 11 + 40, 2), "\r\n");
}

TEST(CommandLine, PrepareRefusesAPathWithALineBreak) {
  if (build::pinned_sha1[0] != '\0') GTEST_SKIP() << "this build pins the ROM fingerprint";
  const auto work = fresh_folder();
  // The line break sits in the folder's name, not the file's: the whole path is stored, so any
  // part of it can spoil the setting.
  std::filesystem::create_directories(work / "two\nlines");
  write_bytes(work / "two\nlines" / "game.gba", supported_image());
  const ProcessResult run = run_quillmere({"--prepare", "--game", "two\nlines/game.gba", "--pref-dir", "prefs"}, work);
  EXPECT_EQ(run.status, 2);
  // The ROM itself passes the check, but the run stops before the "Saving your ROM choice" step,
  // so no settings file is created.
  EXPECT_EQ(run.out, "progress 0.1 Checking your ROM\n");
  EXPECT_EQ(run.err,
            "quillmere: That path contains a line break, which the settings file (one setting per line) cannot "
            "store. Rename the file or folder and choose it again.\n");
  EXPECT_FALSE(std::filesystem::exists(work / "prefs" / "settings.ini"));
}

}  // namespace
}  // namespace quillmere
