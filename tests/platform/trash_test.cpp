// The freedesktop Trash: files/ and info/*.trashinfo with the original path and the deletion date.
#include "platform/trash.h"

#include "desktop_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <regex>

namespace quillmere {
namespace {

TEST(MoveToTrash, RecordsWhereEachFileCameFromUnderNamesOfTheirOwn) {
  const auto folder = test::fresh_folder();
  test::use_private_desktop(folder);
  const auto trash = folder / "data" / "Trash";
  std::filesystem::create_directories(folder / "my saves");
  // The space and the percent sign in the name both need escaping in the Trash record, but must
  // stay as they are in the name of the stored file.
  test::write_text(folder / "my saves" / "slot 1%.qmst", "first");

  std::filesystem::path moved;
  // The path contains a dot segment that must not show up in the result. The second argument
  // receives the cleaned original path, not the place in the Trash, which is why nothing exists
  // there afterwards.
  ASSERT_TRUE(move_to_trash(folder / "my saves" / "." / "slot 1%.qmst", &moved));
  EXPECT_EQ(moved, folder / "my saves" / "slot 1%.qmst");
  EXPECT_FALSE(std::filesystem::exists(moved));
  EXPECT_EQ(test::read_text(trash / "files" / "slot 1%.qmst"), "first");
  const std::string info = test::read_text(trash / "info" / "slot 1%.qmst.trashinfo");
  // Only spaces are escaped here, so the check relies on the temporary folder's path having no
  // other character that needs it.
  const std::string escaped = std::regex_replace((folder / "my saves").string(), std::regex(" "), "%20");
  EXPECT_NE(info.find("[Trash Info]\nPath=" + escaped + "/slot%201%25.qmst\n"), std::string::npos) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
      << info;

  // The same name again gets a name of its own; neither item is lost.
  test::write_text(folder / "my saves" / "slot 1%.qmst", "second");
  ASSERT_TRUE(move_to_trash(folder / "my saves" / "slot 1%.qmst"));
  // The number goes before the extension, and the record uses the same new name so that the two
  // still belong together.
  EXPECT_EQ(test::read_text(trash / "files" / "slot 1%.2.qmst"), "second");
  EXPECT_TRUE(std::filesystem::exists(trash / "info" / "slot 1%.2.qmst.trashinfo"));
  EXPECT_EQ(test::read_text(trash / "files" / "slot 1%.qmst"), "first");
}

TEST(MoveToTrash, MissingPathIsAFailure) {
  const auto folder = test::fresh_folder();
  test::use_private_desktop(folder);
  EXPECT_FALSE(move_to_trash(folder / "nothing-here"));
  // A failed move must not leave a record without a file.
  EXPECT_FALSE(std::filesystem::exists(folder / "data" / "Trash" / "info" / "nothing-here.trashinfo"));
}

TEST(MoveToTrash, WithoutAUsableTrashTheFileStays) {
  const auto folder = test::fresh_folder();
  test::use_private_desktop(folder);
  // A plain file at this path keeps the Trash folder from being created, so the move must fail
  // without deleting anything.
  test::write_text(folder / "data", "a file where the data folder should be");
  test::write_text(folder / "keep.txt", "x");
  EXPECT_FALSE(move_to_trash(folder / "keep.txt"));
  EXPECT_EQ(test::read_text(folder / "keep.txt"), "x");
}

TEST(FolderUrl, KeepsSpacesAndTurnsBackslashes) {
  // Spaces stay unescaped here, unlike in a Trash record. A Windows path also gains a slash before
  // its drive letter.
  EXPECT_EQ(folder_url("/home/a b/saves"), "file:///home/a b/saves");
  EXPECT_EQ(folder_url("C:\\Users\\a b"), "file:///C:/Users/a b");
}

}  // namespace
}  // namespace quillmere
