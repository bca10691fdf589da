/*
 * Checks the order in which choose_data_folder picks where data lives: an explicit folder, then
 * userdata beside the program if portable.txt is there, then the user folder, then the working
 * directory. The program and user folders come in through FolderSources, so each test supplies
 * temporary or empty paths. An empty first argument means no explicit folder was given.
 */
#include "storage/data_folder.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quillmere {
namespace {

using test::fresh_folder;

// The program folder comes first, the user folder second. Both lambdas capture copies, since the
// references may be to temporaries that are gone by the time the callables run.
FolderSources sources(const std::filesystem::path& program, const std::filesystem::path& user) {
  return {[program] { return program; }, [user] { return user; }};
}

TEST(DataFolder, ExplicitFolderWinsEvenOverPortable) {
  const auto folder = fresh_folder();
  test::write_text(folder / "portable.txt", "");
  const DataFolder chosen = choose_data_folder("relative/prefs", sources(folder, folder / "user"));
  EXPECT_EQ(chosen.data_dir, "relative/prefs");
  EXPECT_FALSE(chosen.portable);
}

TEST(DataFolder, PortableMarkerSelectsUserdataBesideTheProgram) {
  const auto folder = fresh_folder();
  test::write_text(folder / "portable.txt", "ignored content");
  const DataFolder chosen = choose_data_folder({}, sources(folder, folder / "user"));
  EXPECT_EQ(chosen.data_dir, folder / "userdata");
  EXPECT_TRUE(chosen.portable);
  EXPECT_EQ(chosen.program_dir, folder);
  // Choosing the portable folder also creates it; the test made only the marker.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "userdata"));
}

TEST(DataFolder, AFolderNamedPortableTxtDoesNotCount) {
  const auto folder = fresh_folder();
  std::filesystem::create_directory(folder / "portable.txt");
  const DataFolder chosen = choose_data_folder({}, sources(folder, folder / "user"));
  EXPECT_EQ(chosen.data_dir, folder / "user");
  EXPECT_FALSE(chosen.portable);
}

TEST(DataFolder, UncreatablePortableFolderFallsBackToTheUserFolderWithAMessage) {
  const auto folder = fresh_folder();
  test::write_text(folder / "portable.txt", "");
  // A regular file already holds the name userdata, so the directory cannot be created even though
  // the marker is valid.
  test::write_text(folder / "userdata", "a file where the folder should go");
  ::testing::internal::CaptureStderr();
  const DataFolder chosen = choose_data_folder({}, sources(folder, folder / "user"));
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, "quillmere: portable.txt found, but " + (folder / "userdata").string() +
                         " can't be created; using the user folder\n");
  EXPECT_EQ(chosen.data_dir, folder / "user");
  EXPECT_FALSE(chosen.portable);
}

// Empty paths from both sources stand for folders that could not be found.
TEST(DataFolder, NoUserFolderMeansTheWorkingDirectory) {
  const DataFolder chosen = choose_data_folder({}, sources({}, {}));
  EXPECT_EQ(chosen.data_dir, ".");
  EXPECT_FALSE(chosen.portable);
}

}  // namespace
}  // namespace quillmere
