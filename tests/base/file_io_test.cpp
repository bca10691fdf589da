#include "base/file_io.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::path(::testing::TempDir()) / (std::string("quillmere_file_io_") + info->name());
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
  EXPECT_FALSE(fs::exists(folder_ / "settings.ini.tmp"));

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

  // The temporary file cannot be created because its name is taken by a folder.
  const fs::path target = existing_target();
  const auto before = read_file(target);
  fs::create_directories(folder_ / "settings.ini.tmp");
  EXPECT_FALSE(write_file_atomic(target, bytes_of("data")));
  EXPECT_EQ(read_file(target), before);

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

}  // namespace
}  // namespace quillmere
