// The whole updater against a release server of our own on 127.0.0.1: a good release is checked,
// downloaded, verified and installed over a temporary copy of a program; every bad download is
// thrown away with its message and leaves the copy byte for byte as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "updater_flow.h"

namespace quillmere::update {
namespace {

namespace fs = std::filesystem;

// Whether any process runs the program file `program`; false once none does (or after 30 s).
bool wait_until_none_runs(const fs::path& program) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    bool running = false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      std::error_code link_error;
      // /proc/PID/exe links to the file a process is running. Entries that are not processes, or
      // that can't be read, give an error and an empty path, which matches nothing.
      if (fs::read_symlink(entry.path() / "exe", link_error) == program) running = true;
    }
    if (!running) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST_F(UpdaterFlow, AGoodReleaseIsVerifiedInstalledAndRelaunched) {
  auto u = updater_for("redirect");  // the description is reached through a redirect
  u->check(true);
  UpdateStatus st = settle(*u);
  ASSERT_EQ(st.phase, Phase::available) << st.message;
  EXPECT_EQ(st.latest_version, "9.9.9");
  EXPECT_EQ(st.download_name, "Quillmere-9.9.9-Linux-x64.AppImage");
  EXPECT_EQ(st.message, "");
  std::string error;
  EXPECT_FALSE(u->install(error));
  EXPECT_EQ(error, not_ready_yet);

  u->download();
  st = settle(*u);
  ASSERT_EQ(st.phase, Phase::ready) << st.message;
  EXPECT_EQ(st.progress, 1);
  ASSERT_TRUE(u->install(error)) << error;
  EXPECT_EQ(test::read_text(program), test::read_text(QUILLMERE_MARKER_PROGRAM));
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(test::read_text(folder / "quillmere.old"),
            "\x7F"
            "ELF the running version");

  u->check(true);
  EXPECT_FALSE(u->busy()) << "no checks once installed";
  // The application's exit may ask twice (its shutdown and its destructor): one new program starts.
  u->relaunch_if_installed();
  u->relaunch_if_installed();
  // Each start is a running process by the time the call returns (SDL waits for the spawn); once none
  // is left, every one has written its line.
  EXPECT_TRUE(wait_until_none_runs(program)) << "the new program is still running";
  EXPECT_EQ(test::read_text(folder / "quillmere.ran"), "ran\n") << "the new program started once";
}

TEST_F(UpdaterFlow, BadDownloadsAreThrownAwayAndNothingChanges) {
  const std::string mismatch = checksum_mismatch;
  const struct {
    const char* scenario;
    std::string message;
  } cases[] = {
      {"tampered", mismatch},
      {"truncated", ""},  // the connection closes halfway: the client's own message
      {"wrongsize", mismatch},
      {"baddigest", mismatch},
      {"unlisted",
       "The release's checksum file doesn't list Quillmere-9.9.9-Linux-x64.AppImage, so it won't be installed."},
      {"notelf", not_a_linux_program},
      {"hugesums",
       "Couldn't download the checksums: The update server sent more than expected (over 64 KiB), so the transfer "
       "was stopped."},
      // More bytes than the release states are stopped as soon as they pass it.
      {"oversize", "The update server sent more than expected (over " +
                       std::to_string(fs::file_size(QUILLMERE_MARKER_PROGRAM)) +
                       " bytes), so the transfer was stopped."},
  };
  const std::string before = test::read_text(program);
  for (const auto& c : cases) {
    auto u = updater_for(c.scenario);
    u->check(true);
    ASSERT_EQ(settle(*u).phase, Phase::available) << c.scenario;
    u->download();
    const UpdateStatus st = settle(*u);
    EXPECT_EQ(st.phase, Phase::failed) << c.scenario;
    if (!c.message.empty()) EXPECT_EQ(st.message, c.message) << c.scenario;
    else EXPECT_FALSE(st.message.empty()) << c.scenario;
    EXPECT_FALSE(fs::exists(folder / "quillmere.new")) << c.scenario;
    std::string error;
    EXPECT_FALSE(u->install(error)) << c.scenario;
    EXPECT_EQ(test::read_text(program), before) << c.scenario;
  }
}

TEST_F(UpdaterFlow, CheckAnswersEachServerReply) {
  const struct {
    const char* scenario;
    Phase phase;
    const char* message;
  } cases[] = {
      {"s404", Phase::up_to_date, "No releases have been published yet."},
      {"s403", Phase::failed,
       "Couldn't check for updates right now (GitHub is limiting requests). Quillmere will try again the next time it "
       "opens."},
      {"s429", Phase::failed,
       "Couldn't check for updates right now (GitHub is limiting requests). Quillmere will try again the next time it "
       "opens."},
      {"s500", Phase::failed, "Couldn't check for updates right now (GitHub had a problem). Try again later."},
      {"junk", Phase::failed, "The update server sent a reply Quillmere couldn't read."},
      {"nosums", Phase::available, "This release has no checksum file, so it can't be installed automatically."},
      {"hugereply", Phase::failed,
       "The update server sent more than expected (over 1 MiB), so the transfer was stopped."},
      // Server text reaches the terminal without escape sequences or line breaks, and short.
      {"escape", Phase::failed, "The update server said:  [31mowned quillmere: Installed"},
  };
  for (const auto& c : cases) {
    auto u = updater_for(c.scenario);
    u->check(false);
    u->check(false);  // a second check while one runs does nothing
    const UpdateStatus st = settle(*u);
    EXPECT_EQ(st.phase, c.phase) << c.scenario;
    EXPECT_EQ(st.message, c.message) << c.scenario;
  }
  auto longtag = updater_for("longtag");
  longtag->check(true);
  EXPECT_EQ(settle(*longtag).message, "Couldn't understand the version number \"" + std::string(200, 'v') + "...\".");

  auto nosums = updater_for("nosums");
  nosums->check(true);
  settle(*nosums);
  nosums->download();
  EXPECT_FALSE(nosums->busy()) << "a release that can't be installed automatically is not downloaded";
}

// Builds a release with a program and a checksum file. The checksum file is always under the
// project's own prefix, so only download_url can make the hosting unexpected. The file names keep
// 1.8.0 whatever the tag is.
Release release_with(const std::string& download_url, const char* tag = "v1.8.0", bool prerelease = false) {
  Release r;
  r.tag_name = tag;
  r.prerelease = prerelease;
  r.assets = {{"Quillmere-1.8.0-Linux-x64.AppImage", download_url, 5, ""},
              {"SHA256SUMS.txt", release_download_prefix() + "v1.8.0/SHA256SUMS.txt", 0, ""}};
  return r;
}

// apply_release writes its verdict into the Shared it is given. The official one is reused, so
// each call must replace the phase and message left by the call before. An unexpected host is
// objected to only with the official endpoint.
TEST(ReleaseVerdict, OfficialEndpointTrustsOnlyTheProjectsDownloads) {
  Shared official;
  official.status.current_version = "1.7.1";
  official.endpoint = choose_endpoint(nullptr);
  apply_release(official, release_with(release_download_prefix() + "v1.8.0/Quillmere-1.8.0-Linux-x64.AppImage"));
  EXPECT_EQ(official.status.phase, Phase::available);
  EXPECT_EQ(official.status.message, "");
  apply_release(official, release_with("https://elsewhere.example/Quillmere-1.8.0-Linux-x64.AppImage"));
  EXPECT_EQ(official.status.message,
            "This release's download is hosted somewhere unexpected, so it won't be installed automatically.");

  Shared test_server;
  test_server.status.current_version = "1.7.1";
  test_server.endpoint = choose_endpoint("http://127.0.0.1:9/latest");
  apply_release(test_server, release_with("https://elsewhere.example/Quillmere-1.8.0-Linux-x64.AppImage"));
  EXPECT_EQ(test_server.status.message, "") << "a test server's own downloads are accepted";

  apply_release(official, release_with("x", "v1.7.1"));
  EXPECT_EQ(official.status.phase, Phase::up_to_date);
  // 1.7.2-rc1 is newer than 1.7.1, so its version number alone would not hold it back.
  apply_release(official, release_with("x", "v1.7.2-rc1", true));
  EXPECT_EQ(official.status.phase, Phase::up_to_date) << "pre-releases are not offered";
  apply_release(official, release_with("x", "nightly"));
  EXPECT_EQ(official.status.phase, Phase::failed);
  EXPECT_EQ(official.status.message, "Couldn't understand the version number \"nightly\".");
}

}  // namespace
}  // namespace quillmere::update
