// Swapping the program file, on a temporary copy: the new version takes the program's name and
// permission bits, the previous one stays as ".old", a failure changes nothing, and the next start
// clears what an update left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/read_file.h"
#include "update/install.h"

namespace quillmere::update {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }

class InstallFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("quillmere-install-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
    program = folder / "quillmere";
    write(program,
          "\x7F"
          "ELF old version");
    fs::permissions(program, fs::perms(0755), fs::perm_options::replace);
    target = examine_install_location(program);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder, program;
  InstallTarget target;
};

TEST_F(InstallFiles, NewVersionTakesTheProgramsPlaceAndPermissions) {
  ASSERT_TRUE(target.ok) << target.problem;
  EXPECT_EQ(target.new_path, folder / "quillmere.new");
  write(target.new_path,
        "\x7F"
        "ELF new version");
  fs::permissions(target.new_path, fs::perms(0600), fs::perm_options::replace);
  EXPECT_TRUE(is_linux_program(target.new_path));

  std::string error;
  ASSERT_TRUE(install_files(target, error)) << error;
  EXPECT_EQ(test::read_text(program),
            "\x7F"
            "ELF new version");
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(test::read_text(folder / "quillmere.old"),
            "\x7F"
            "ELF old version");
  EXPECT_FALSE(fs::exists(target.new_path));
}

TEST_F(InstallFiles, AFailedSwapLeavesTheProgramAndNoOldFile) {
  std::string error;  // no ".new" file: the final rename fails
  EXPECT_FALSE(install_files(target, error));
  // The system's reason ends the sentence with a full stop, so the page can add "Nothing was changed.".
  EXPECT_EQ(error, "Couldn't put the new version in place: No such file or directory.");
  EXPECT_EQ(test::read_text(program),
            "\x7F"
            "ELF old version");
  EXPECT_FALSE(fs::exists(folder / "quillmere.old"));
}

TEST_F(InstallFiles, NextStartClearsLeftovers) {
  write(folder / "quillmere.new", "partial");
  write(folder / "quillmere.old", "previous");
  fs::create_directories(folder / ".quillmere-update" / "inner");
  write(folder / ".quillmere-update" / "inner" / "x", "x");
  fs::create_directories(folder / "sub");
  write(folder / "sub" / "a.old", "a");
  write(folder / "keep.txt", "not an old file");
  const fs::path outside = folder.parent_path() / (folder.filename().string() + "-outside.old");
  write(outside, "outside");
  write(folder / ".quillmere-update-old.txt", (folder / "sub" / "a.old").string() + "\n\n" +
                                                  (folder / "keep.txt").string() + "\n" + outside.string() + "\n" +
                                                  (folder / "gone.old").string() + "\n");

  cleanup_leftovers(target);
  EXPECT_FALSE(fs::exists(folder / "quillmere.new"));
  EXPECT_FALSE(fs::exists(folder / "quillmere.old"));
  EXPECT_FALSE(fs::exists(folder / ".quillmere-update"));
  EXPECT_FALSE(fs::exists(folder / "sub" / "a.old"));
  EXPECT_TRUE(fs::exists(folder / "keep.txt")) << "only .old files are acted on";
  EXPECT_TRUE(fs::exists(outside)) << "only within the program's folder";
  EXPECT_FALSE(fs::exists(folder / ".quillmere-update-old.txt")) << "no line was kept";
  EXPECT_TRUE(fs::exists(program));
  fs::remove(outside);
}

TEST_F(InstallFiles, AnInterruptedWriteTestNeitherBlocksUpdatesNorStays) {
  // A kill between making and removing the write test's folder left one (earlier versions named it
  // by a clock that reads 0 on the command line, so every later test met it).
  fs::create_directories(folder / ".quillmere-write-test-0");
  fs::create_directories(folder / ".quillmere-write-test-Ab12Cd");
  fs::create_directories(folder / ".quillmere-write-test-full" / "inner");
  const InstallTarget again = examine_install_location(program);
  EXPECT_TRUE(again.ok) << again.problem;
  cleanup_leftovers(again);
  EXPECT_FALSE(fs::exists(folder / ".quillmere-write-test-0"));
  EXPECT_FALSE(fs::exists(folder / ".quillmere-write-test-Ab12Cd"));
  EXPECT_TRUE(fs::exists(folder / ".quillmere-write-test-full" / "inner")) << "only empty folders are removed";
  // The test itself leaves nothing.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".quillmere-write-test-") &&
                 entry.path().filename() != ".quillmere-write-test-full")
        << entry.path();
  EXPECT_TRUE(fs::exists(program));
}

TEST(InstallLocation, MissingProgramAndNonProgramDownloads) {
  const InstallTarget missing = examine_install_location(fs::path("/nonexistent/quillmere"));
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.problem, "Couldn't find the Quillmere program on disk.");
  const fs::path windows = fs::temp_directory_path() / "quillmere-mz-test";
  write(windows, "MZ\x90");
  EXPECT_FALSE(is_linux_program(windows));
  write(windows,
        "\x7F"
        "EL");
  EXPECT_FALSE(is_linux_program(windows)) << "too short";
  fs::remove(windows);
  EXPECT_FALSE(is_linux_program(windows));
}

}  // namespace
}  // namespace quillmere::update
