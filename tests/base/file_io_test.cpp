#include "base/file_io.h"
#include "support/failing_writes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps the suites of several checkouts running at once out of each other's folders.
    folder_ = fs::path(::testing::TempDir()) /
              (std::string("quillmere_file_io_") + info->name() + "." + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // An existing user file that a failed save must leave alone.
  fs::path existing_target() {
    const fs::path target = folder_ / "settings.ini";
    std::ofstream(target, std::ios::binary) << "previous\r\ncontent";
    return target;
  }

  fs::path folder_;
};

TEST_F(FileIo, WriteReplacesContentAndLeavesNoTemporaryFile) {
  const fs::path target = existing_target();
  const auto fresh = bytes_of(std::string("new\0bytes\n", 10));
  ASSERT_TRUE(write_file_atomic(target, fresh));
  EXPECT_EQ(read_file(target), fresh);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

  // A shorter write truncates; an empty write leaves an empty file.
  ASSERT_TRUE(write_file_atomic(target, bytes_of("x")));
  EXPECT_EQ(read_file(target), bytes_of("x"));
  ASSERT_TRUE(write_file_atomic(target, {}));
  EXPECT_EQ(read_file(target), std::vector<std::uint8_t>{});
}

TEST_F(FileIo, FailedWritesLeaveTheTargetIntact) {
  // The target is a folder: the rename fails after the temporary file was written.
  const fs::path folder_target = folder_ / "states";
  fs::create_directories(folder_target / "inside");
  EXPECT_FALSE(write_file_atomic(folder_target, bytes_of("data")));
  EXPECT_TRUE(fs::is_directory(folder_target / "inside"));

  // The temporary file cannot be written: nothing is left of it.
  const fs::path target = existing_target();
  const auto before = read_file(target);
  {
    const test::FailingWrites full_disk;
    EXPECT_FALSE(write_file_atomic(target, bytes_of("data")));
  }
  EXPECT_EQ(read_file(target), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);

  // The target's folder does not exist.
  EXPECT_FALSE(write_file_atomic(folder_ / "missing" / "file.bin", bytes_of("data")));
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(FileIo, ShortWriteLeavesTheTargetIntact) {
  // A file-size limit makes the write fail part way, like a full disk would.
  const fs::path target = existing_target();
  const auto before = read_file(target);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 4096;
  auto* previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

  const bool written = write_file_atomic(target, std::vector<std::uint8_t>(1 << 20, 0xab));

  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(read_file(target), before);
}

TEST_F(FileIo, ReadFileReportsWhatCannotBeRead) {
  EXPECT_EQ(read_file(folder_ / "absent.bin"), std::nullopt);
  EXPECT_EQ(read_file(folder_), std::nullopt);
  // Picked by mistake in a file dialog: a named pipe would block until a writer came, and a device
  // never ends. Both are refused at once.
  ASSERT_EQ(::mkfifo((folder_ / "pipe.sav").c_str(), 0600), 0);
  EXPECT_EQ(read_file(folder_ / "pipe.sav"), std::nullopt);
  EXPECT_EQ(read_file("/dev/zero"), std::nullopt);
  fs::create_symlink(folder_ / "large.bin", folder_ / "link.bin");  // followed once it names a file

  std::vector<std::uint8_t> large(200000);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  ASSERT_TRUE(write_file_atomic(folder_ / "large.bin", large));
  EXPECT_EQ(read_file(folder_ / "large.bin"), large);
  EXPECT_EQ(read_file(folder_ / "link.bin"), large);
}

TEST_F(FileIo, LinksAreWrittenThroughAndNeverFollowedForTheTemporaryFile) {
  // The player's settings live in a synced folder, linked into the data folder.
  fs::create_directories(folder_ / "synced");
  std::ofstream(folder_ / "synced" / "settings.ini", std::ios::binary) << "old";
  fs::create_symlink("synced/settings.ini", folder_ / "settings.ini");
  // Links where the old fixed temporary names were must not be written through.
  const fs::path victim = folder_ / "victim.txt";
  std::ofstream(victim, std::ios::binary) << "untouched";
  for (const char* trap : {"settings.ini.tmp", ".settings.ini.tmp", "synced/settings.ini.tmp"})
    fs::create_symlink(victim, folder_ / trap);

  ASSERT_TRUE(write_file_atomic(folder_ / "settings.ini", bytes_of("new")));
  EXPECT_TRUE(fs::is_symlink(folder_ / "settings.ini"));
  EXPECT_EQ(read_file(folder_ / "synced" / "settings.ini"), bytes_of("new"));
  EXPECT_EQ(read_file(victim), bytes_of("untouched"));

  // A link to a file not made yet creates that file and stays a link.
  fs::create_symlink(folder_ / "synced" / "later.sav", folder_ / "later.sav");
  ASSERT_TRUE(write_file_atomic(folder_ / "later.sav", bytes_of("save")));
  EXPECT_TRUE(fs::is_symlink(folder_ / "later.sav"));
  EXPECT_EQ(read_file(folder_ / "synced" / "later.sav"), bytes_of("save"));
}

TEST_F(FileIo, ReplacedFileKeepsItsPermissions) {
  const fs::path target = existing_target();
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ASSERT_TRUE(write_file_atomic(target, bytes_of("private")));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(target, fs::perms(0664), fs::perm_options::replace);
  ASSERT_TRUE(write_file_atomic(target, bytes_of("shared")));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0664));
}

TEST_F(FileIo, WritersAtTheSameTimeNeverLeaveAnEmptyOrMixedFile) {
  // Each writer's content is whole; whoever renames last wins, and the file is never short.
  const fs::path target = existing_target();
  const std::vector<std::uint8_t> a(8192, 0xA5), b(8192, 0x5A);
  std::atomic<bool> stop = false;
  std::atomic<int> failures = 0, torn = 0;
  const auto writer = [&](const std::vector<std::uint8_t>& bytes) {
    for (int i = 0; i < 300; ++i)
      if (!write_file_atomic(target, bytes)) ++failures;
  };
  std::thread reader([&] {
    while (!stop) {
      const auto now = read_file(target);
      if (now && *now != a && *now != b && *now != bytes_of("previous\r\ncontent")) ++torn;
    }
  });
  std::thread first(writer, std::cref(a)), second(writer, std::cref(b));
  first.join();
  second.join();
  stop = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(FileIo, LeftoverTemporaryFilesAreRemovedAndNothingElse) {
  std::ofstream(folder_ / ".settings.ini.Ab3dE6gH.quillmere-tmp") << "half";
  std::ofstream(folder_ / "settings.ini") << "kept";
  std::ofstream(folder_ / "notes.quillmere-tmp") << "not hidden: not ours";
  fs::create_symlink(folder_ / "settings.ini", folder_ / ".link.quillmere-tmp");
  fs::create_directory(folder_ / ".folder.quillmere-tmp");
  EXPECT_EQ(remove_temp_files(folder_), 1);
  EXPECT_FALSE(fs::exists(folder_ / ".settings.ini.Ab3dE6gH.quillmere-tmp"));
  EXPECT_TRUE(fs::exists(folder_ / "notes.quillmere-tmp"));
  EXPECT_TRUE(fs::is_symlink(folder_ / ".link.quillmere-tmp"));
  EXPECT_TRUE(fs::is_directory(folder_ / ".folder.quillmere-tmp"));
  EXPECT_EQ(read_file(folder_ / "settings.ini"), bytes_of("kept"));
}

}  // namespace
}  // namespace quillmere
