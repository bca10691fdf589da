// Two copies of the program on one data folder, as real processes: the first holds the folder, the
// second window says so and leaves, writing modes wait and then fail without touching a file, and
// read-only modes keep working. The kernel lets go of the folder when the holder is killed.
#include "base/file_io.h"
#include "support/program_test.h"
#include "support/run_quillmere.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

extern char** environ;

namespace quillmere {
namespace {

using test::run_quillmere;

// A copy of the program that keeps running until it is killed.
class Background {
 public:
  Background(const std::vector<std::string>& args, const std::filesystem::path& work,
             const std::vector<std::string>& extra_environment = {}) {
    std::vector<std::string> environment = {"XDG_DATA_HOME=" + (work / "xdg").string()};
    for (char** e = environ; *e != nullptr; ++e)
      if (!std::string(*e).starts_with("XDG_DATA_HOME=")) environment.emplace_back(*e);
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    std::vector<std::string> argv = {QUILLMERE_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto pointers = [](std::vector<std::string>& texts) {
      std::vector<char*> out;
      for (auto& t : texts) out.push_back(t.data());
      out.push_back(nullptr);
      return out;
    };
    auto argv_pointers = pointers(argv);
    auto environment_pointers = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (work / "background.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argv_pointers.data(), environment_pointers.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() { kill(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Waits for the copy to end on its own; its exit status.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

// Waits (with a generous deadline) until the kernel lists a lock on the folder's lock file. Looked up
// in /proc/locks, so the test never takes the lock itself, even for a moment.
bool held_elsewhere(const std::filesystem::path& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    struct stat info {};
    if (::stat((folder / "quillmere.lock").c_str(), &info) == 0) {
      const std::string inode = ":" + std::to_string(info.st_ino) + " ";
      std::ifstream locks("/proc/locks");
      for (std::string line; std::getline(locks, line);)
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Every file below `folder` with its content (the running window makes its empty folders as it goes).
std::map<std::string, std::string> tree(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files[entry.path().lexically_relative(folder).string()] = test::read_text(entry);
  return files;
}

class SingleWriter : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::copy_file(test::standin, work / "game.gba");
  }
  // A window that never shows a message box: without a display the box is not possible.
  std::vector<std::string> no_display() const { return {"DISPLAY=", "WAYLAND_DISPLAY="}; }
  test::ProcessResult run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--pref-dir", "prefs"};
    all.insert(all.end(), args.begin(), args.end());
    return run_quillmere(all, work);
  }
  std::filesystem::path prefs() const { return work / "prefs"; }
};

TEST_F(SingleWriter, SecondCopyNeverWritesBesideTheFirst) {
  ASSERT_EQ(run({"--prepare", "--game", "game.gba"}).status, 0);
  test::write_bytes(work / "other.sav", std::vector<std::uint8_t>(8192, 0xFF));

  Background first({"--pref-dir", "prefs", "--test-pattern", "--mute", "--frames", "100000000"}, work);
  ASSERT_TRUE(held_elsewhere(prefs())) << test::read_text(work / "background.txt");
  const auto before = tree(prefs());

  // Writing modes wait briefly, then fail and say why.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--prepare", "--game", "game.gba"}, {"--import-save", "other.sav"}, {"--export-save", "out.sav"}}) {
    const auto refused = run(args);
    EXPECT_EQ(refused.status, 1) << args[0];
    EXPECT_NE(refused.err.find("Another copy of Quillmere is using prefs"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(tree(prefs()), before);
  EXPECT_FALSE(std::filesystem::exists(work / "out.sav"));

  // A second window does not start.
  Background second({"--pref-dir", "prefs", "--test-pattern", "--mute", "--frames", "5"}, work, no_display());
  EXPECT_EQ(second.wait(), 1);
  EXPECT_NE(test::read_text(work / "background.txt").find("Quillmere is already running"), std::string::npos);

  // Read-only modes and a headless run still work; the headless run leaves the battery alone.
  EXPECT_EQ(run({"--help"}).status, 0);
  const auto headless = run({"--headless", "--frames", "30", "--game", "game.gba"});
  EXPECT_EQ(headless.status, 0) << headless.err;
  EXPECT_NE(headless.err.find("does not write the battery save"), std::string::npos) << headless.err;
  EXPECT_EQ(tree(prefs()), before);

  // Killed, the first copy lets go of the folder at once.
  first.kill();
  const auto after = run({"--prepare", "--game", "game.gba"});
  EXPECT_EQ(after.status, 0) << after.err;
}

TEST_F(SingleWriter, RelaunchedCopyWaitsForTheOldOneToExit) {
  Background old_copy({"--pref-dir", "prefs", "--test-pattern", "--mute", "--frames", "100000000"}, work);
  ASSERT_TRUE(held_elsewhere(prefs()));
  Background relaunched({"--pref-dir", "prefs", "--test-pattern", "--mute", "--frames", "5"}, work,
                        {"QUILLMERE_RELAUNCHED=1", "DISPLAY=", "WAYLAND_DISPLAY="});
  old_copy.kill();  // the old program finishing its exit
  EXPECT_EQ(relaunched.wait(), 0) << test::read_text(work / "background.txt");
}

}  // namespace
}  // namespace quillmere
