// When the launcher's notice and the update notification appear, and what "Restart and update" does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "release_server.h"
#include "storage/config.h"
#include "support/read_file.h"
#include "ui/toasts.h"
#include "update/update_page.h"
#include "update/updater.h"

namespace quillmere::update {
namespace {

namespace fs = std::filesystem;

// Only the three fields the notice decisions are tried with here are set; the rest of the status
// keeps its defaults.
UpdateStatus found(const char* version, bool manual = false, Phase phase = Phase::available) {
  UpdateStatus s;
  s.phase = phase;
  s.latest_version = version;
  s.manual = manual;
  return s;
}

TEST(UpdateNotices, ShowOncePerVersionAndRespectASkippedOne) {
  EXPECT_TRUE(launcher_notice_wanted(found("1.8.0"), ""));
  EXPECT_FALSE(launcher_notice_wanted(found("1.8.0"), "1.8.0")) << "skipped";
  EXPECT_TRUE(launcher_notice_wanted(found("1.8.1"), "1.8.0")) << "a later version shows again";
  // The skipped version is still 1.8.0, so the phase alone decides here: a skip hides an available
  // release, not one that is already ready.
  EXPECT_TRUE(launcher_notice_wanted(found("1.8.0", false, Phase::ready), "1.8.0")) << "already downloading or ready";
  EXPECT_FALSE(launcher_notice_wanted(found("1.8.0", false, Phase::up_to_date), ""));

  // The second argument is now the version announced last, and an empty result means there is
  // nothing to announce.
  EXPECT_EQ(version_to_announce(found("1.8.0"), ""), "1.8.0");
  EXPECT_EQ(version_to_announce(found("1.8.0"), "1.8.0"), "") << "once per version and run";
  EXPECT_EQ(version_to_announce(found("1.8.1"), "1.8.0"), "1.8.1");
  EXPECT_EQ(version_to_announce(found("1.8.0", true), ""), "") << "a manual check raises no notification";
}

// Polls for at most 600 x 50 ms, about 30 s, then returns the status even if the updater is still
// busy, so callers must assert the phase they need.
UpdateStatus settle(Updater& u) {
  for (int i = 0; i < 600 && u.busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return u.snapshot();
}

// The process id keeps test processes running side by side apart, and the removal clears what an
// earlier process with the same id may have left.
fs::path fresh_folder(const char* name) {
  const fs::path folder = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(UpdateNotices, AReleaseFoundByTheAutomaticCheckIsAnnouncedOncePerRun) {
  ASSERT_NE(server().port(), 0) << "the release server did not start";
  const fs::path folder = fresh_folder("quillmere-update-toast");
  Config config(DataFolder{folder, false, {}});
  const std::string endpoint = release_url("good");
  // Each call builds a new updater, so nothing one updater remembers can carry over to the next.
  auto found_by = [&](bool manual) {
    auto updater = std::make_unique<Updater>("1.7.1", examine_install_location(folder / "quillmere"), endpoint.c_str());
    updater->check(manual);
    for (int i = 0; i < 600 && updater->busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return updater;
  };
  // The toast queue outlives a single test, so it has to be empty before toasts are counted.
  toast_detail::clear();

  // The manual check comes first on purpose: the same version must still be announced below, which
  // shows that a manual check doesn't use up the announcement.
  update_toast(*found_by(true), config);
  EXPECT_TRUE(toast_detail::queue().empty()) << "a manual check raises no notification";

  const auto automatic = found_by(false);
  for (int frame = 0; frame < 3; ++frame) update_toast(*automatic, config);
  update_toast(*found_by(false), config);  // found again by another check in the same run
  // An assertion that stops the test, because front() on an empty queue is undefined.
  ASSERT_EQ(toast_detail::queue().size(), 1u);
  const toast_detail::Toast& toast = toast_detail::queue().front();
  EXPECT_EQ(toast.title, "Update available");
  EXPECT_EQ(toast.detail, "Quillmere 9.9.9 is out. Open Settings (F1), Updates tab.");
  EXPECT_EQ(toast.duration_ns, 6000 * toast_detail::ms);
  EXPECT_EQ(toast.kind, ToastKind::info);
  EXPECT_TRUE(toast.picture.empty());
  // `toast` refers into the queue, so this must follow its last use.
  toast_detail::clear();
  fs::remove_all(folder);
}

TEST(RestartAndUpdate, QuitsThroughTheExitHookOnlyOnceTheNewVersionIsInPlace) {
  ASSERT_NE(server().port(), 0) << "the release server did not start";
  const fs::path folder = fs::temp_directory_path() / ("quillmere-restart-update-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path program = folder / "quillmere";
  // The literal is split because a hex escape takes every hex digit after it, and the E of ELF is
  // one. The temporary stream closes at the end of the statement, so the file is complete before
  // its permissions are set and it is read.
  std::ofstream(program, std::ios::binary) << "\x7F"
                                              "ELF the running version";
  fs::permissions(program, fs::perms(0755), fs::perm_options::replace);
  const std::string endpoint = release_url("good");
  Updater updater("1.7.1", examine_install_location(program), endpoint.c_str());

  int exits = 0;
  std::string program_at_exit;
  // The hook reads the program file at the moment of exit; reading it only after the call returned
  // couldn't show whether the swap came first.
  set_exit_hook([&] {
    ++exits;
    program_at_exit = test::read_text(program);
  });

  // Nothing downloaded yet: nothing installs and the program keeps running.
  EXPECT_FALSE(restart_and_update(updater));
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(last_install_error(),
            std::string("Couldn't install the update: ") + not_ready_yet + " Nothing was changed.");
  EXPECT_EQ(test::read_text(program),
            "\x7F"
            "ELF the running version");

  updater.check(true);
  ASSERT_EQ(settle(updater).phase, Phase::available);
  updater.download();
  ASSERT_EQ(settle(updater).phase, Phase::ready) << updater.snapshot().message;
  EXPECT_TRUE(restart_and_update(updater));
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(program_at_exit, test::read_text(QUILLMERE_MARKER_PROGRAM)) << "the exit hook runs after the swap";
  // The refused first attempt left a message, so an empty one here shows that success clears it.
  EXPECT_EQ(last_install_error(), "");

  // The hook holds references to this test's locals and must be gone before they are.
  set_exit_hook({});
  fs::remove_all(folder);
}

}  // namespace
}  // namespace quillmere::update
