// Launchers in the applications menu and on the desktop: created, updated, replaced only when the user
// agrees, removed to the Trash, and never touched when someone else made them.
#include "platform/shortcuts.h"

#include "desktop_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillmere {
namespace {

// Each test works in a fresh folder. Neither the applications folder nor the desktop folder is
// created here, so create_shortcut has to make them itself, and tests that plant a file create
// them first.
class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test::fresh_folder();
    // Has to come before any shortcut call, or the test would change the real menu, desktop and
    // Trash of whoever runs it.
    test::use_private_desktop(folder);
    applications = folder / "data" / "applications";
    desktop = folder / "home" / "Desktop";
  }
  std::filesystem::path folder, applications, desktop;
};

TEST_F(Shortcuts, CreateThenUpdateThenRemove) {
  EXPECT_EQ(shortcut_status(ShortcutTarget::applications), ShortcutOwnership::none);
  // The second argument says whether a file made by someone else may be replaced. It makes no
  // difference while there is no such file.
  ShortcutResult created = create_shortcut(ShortcutTarget::applications, false);
  ASSERT_TRUE(created.ok) << created.message;
  EXPECT_EQ(created.message, "Shortcut created:\n" + (applications / "Quillmere.desktop").string());
  const std::string entry = test::read_text(applications / "Quillmere.desktop");
  // This line marks a launcher as ours: a file under the earlier name that holds little else is
  // still recognised in a test below. Changing the text puts the recognition of existing shortcuts
  // at risk.
  EXPECT_NE(entry.find("Comment=Lanternvale: Ember Chronicle (Quillmere shortcut)\n"), std::string::npos) << entry;
  // The link names the running program, here the test program itself, so that is the path the
  // launcher must start.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_NE(entry.find("Exec=\"" + program + "\" --play\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Icon=quillmere\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder / "data" / "icons" / "hicolor" / "scalable" / "apps" / "quillmere.svg"));
  EXPECT_EQ(shortcut_status(ShortcutTarget::applications), ShortcutOwnership::ours);

  // Our own file is overwritten without confirmation, and only the message tells an update from a
  // first creation.
  EXPECT_EQ(create_shortcut(ShortcutTarget::applications, false).message,
            "Shortcut updated:\n" + (applications / "Quillmere.desktop").string());

  const ShortcutResult removed = remove_shortcut(ShortcutTarget::applications);
  EXPECT_TRUE(removed.ok);
  EXPECT_EQ(removed.message, "Shortcut moved to the Trash.");
  EXPECT_FALSE(std::filesystem::exists(applications / "Quillmere.desktop"));
  // The Trash record shows that the launcher was moved there and not simply deleted.
  EXPECT_TRUE(std::filesystem::exists(folder / "data" / "Trash" / "info" / "Quillmere.desktop.trashinfo"));
  EXPECT_EQ(remove_shortcut(ShortcutTarget::applications).message, "There is no shortcut to remove.");
}

TEST_F(Shortcuts, TheIconGoesWithTheLastShortcut) {
  const std::filesystem::path icon = folder / "data" / "icons" / "hicolor" / "scalable" / "apps" / "quillmere.svg";
  ASSERT_TRUE(create_shortcut(ShortcutTarget::applications, false).ok);
  ASSERT_TRUE(create_shortcut(ShortcutTarget::desktop, false).ok);
  ASSERT_TRUE(std::filesystem::exists(icon));
  // Both launchers share one icon file, so removing the first must leave it for the other.
  ASSERT_TRUE(remove_shortcut(ShortcutTarget::desktop).ok);
  EXPECT_TRUE(std::filesystem::exists(icon)) << "the menu's shortcut still shows it";
  ASSERT_TRUE(remove_shortcut(ShortcutTarget::applications).ok);
  EXPECT_FALSE(std::filesystem::exists(icon));

  // An icon of that name that we did not write is left alone.
  ASSERT_TRUE(create_shortcut(ShortcutTarget::desktop, false).ok);
  // The path stays the same and only the content changes, so a matching name is not enough for the
  // icon to be deleted.
  test::write_text(icon, "<svg>someone else's</svg>");
  ASSERT_TRUE(remove_shortcut(ShortcutTarget::desktop).ok);
  EXPECT_EQ(test::read_text(icon), "<svg>someone else's</svg>");
}

TEST_F(Shortcuts, ForeignFileIsReplacedOnlyAfterConfirmationAndNeverRemoved) {
  std::filesystem::create_directories(desktop);
  // The file has the name we use but lacks our comment line, which makes it foreign.
  test::write_text(desktop / "Quillmere.desktop", "[Desktop Entry]\nName=Something else\n");
  EXPECT_EQ(shortcut_status(ShortcutTarget::desktop), ShortcutOwnership::foreign);

  const ShortcutResult removal = remove_shortcut(ShortcutTarget::desktop);
  EXPECT_FALSE(removal.ok);
  EXPECT_EQ(removal.message,
            (desktop / "Quillmere.desktop").string() + " was not created by Quillmere, so it was left alone.");

  // Without permission the call only asks: it fails, sets needs_confirmation and leaves the file
  // as it was. The caller repeats it with true once the user agrees.
  const ShortcutResult asked = create_shortcut(ShortcutTarget::desktop, false);
  EXPECT_FALSE(asked.ok);
  EXPECT_TRUE(asked.needs_confirmation);
  EXPECT_EQ(asked.message, (desktop / "Quillmere.desktop").string() +
                               " already exists and was not created by Quillmere. Replace it? (It will be moved to "
                               "the Trash.)");
  EXPECT_EQ(test::read_text(desktop / "Quillmere.desktop"), "[Desktop Entry]\nName=Something else\n");

  const ShortcutResult replaced = create_shortcut(ShortcutTarget::desktop, true);
  ASSERT_TRUE(replaced.ok) << replaced.message;
  // The message says created, not updated, because the file that was there before was not ours.
  EXPECT_EQ(replaced.message, "Shortcut created:\n" + (desktop / "Quillmere.desktop").string());
  EXPECT_EQ(test::read_text(folder / "data" / "Trash" / "files" / "Quillmere.desktop"),
            "[Desktop Entry]\nName=Something else\n");
  EXPECT_EQ(shortcut_status(ShortcutTarget::desktop), ShortcutOwnership::ours);
  EXPECT_TRUE(access((desktop / "Quillmere.desktop").c_str(), X_OK) == 0) << "desktops start executable launchers";
}

TEST_F(Shortcuts, EarlierNamedShortcutIsUpdatedAway) {
  std::filesystem::create_directories(applications);
  // Only the old name and our comment line are given, which is enough to count as ours although
  // Quillmere.desktop doesn't exist yet.
  test::write_text(applications / "Lanternvale - Ember Chronicle.desktop",
                   "[Desktop Entry]\nComment=Lanternvale: Ember Chronicle (Quillmere shortcut)\n");
  EXPECT_EQ(shortcut_status(ShortcutTarget::applications), ShortcutOwnership::ours);
  const ShortcutResult result = create_shortcut(ShortcutTarget::applications, false);
  EXPECT_EQ(result.message, "Shortcut updated:\n" + (applications / "Quillmere.desktop").string());
  // The old launcher has to go when the new one is written, or the menu would show the program
  // twice.
  EXPECT_FALSE(std::filesystem::exists(applications / "Lanternvale - Ember Chronicle.desktop"));
  EXPECT_TRUE(std::filesystem::exists(folder / "data" / "Trash" / "files" / "Lanternvale - Ember Chronicle.desktop"));
}

TEST_F(Shortcuts, DesktopFolderFromUserDirs) {
  std::filesystem::create_directories(folder / "config");
  // $HOME must be expanded to the private home folder. Only the path is worked out, so
  // Schreibtisch need not exist.
  test::write_text(folder / "config" / "user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(shortcut_path(ShortcutTarget::desktop), folder / "home" / "Schreibtisch" / "Quillmere.desktop");
}

// The path is escaped once for the quoted argument and once more for the entry file. A quote in
// the path therefore ends up behind two backslashes, and one backslash becomes four. A percent
// sign becomes two, since %f alone would be read as a placeholder for a file. The C++ literals
// below double each backslash yet again.
TEST(DesktopExecLine, QuotesReservedCharactersTwice) {
  EXPECT_EQ(desktop_exec_line("/opt/my games/quillmere"), "\"/opt/my games/quillmere\" --play");
  // " ` $ \ take a backslash inside the quotes, % doubles, and then every backslash is doubled again.
  EXPECT_EQ(desktop_exec_line("/a\"b`c$d\\e%f/q"), "\"/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f/q\" --play");
}

}  // namespace
}  // namespace quillmere
