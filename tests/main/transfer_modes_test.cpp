// The one-shot modes for battery saves and shortcuts, run as users run them.
#include "base/file_io.h"
#include "support/program_test.h"
#include "support/run_quillmere.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::run_quillmere;

// Builds an 8192-byte save filled with 0xFF, with the signature in bytes 0 to 7 and `progress` in
// byte 8. Two saves made with different values differ in that single byte, so comparing whole
// files shows which one is in place.
Bytes game_save(std::uint8_t progress) {
  Bytes image(8192, 0xFF);
  const std::uint8_t signature[8] = {0, 0, 'N', 'R', 'H', 'C', 'M', 'E'};
  std::copy(signature, signature + 8, image.begin());
  image[8] = progress;
  return image;
}

// Gives each test a work folder holding game.gba and runs the program there with a settings folder
// of its own. Tests chain several runs on that folder, and each run sees the save the one before
// it left.
class SaveTransfer : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // A skip raised in the base SetUp only returns from that function, so it has to be checked
    // here before going on.
    if (IsSkipped()) return;
    test::write_bytes(work / "game.gba", test::supported_image());
  }
  // Takes the list by value because it appends the ROM and the settings folder. Both are relative
  // paths and resolve against `work`.
  test::ProcessResult run(std::vector<std::string> args) {
    args.insert(args.end(), {"--game", "game.gba", "--pref-dir", "prefs"});
    return run_quillmere(args, work);
  }
  // As the program names it: inside the --pref-dir given, which is relative here.
  std::string shown(const std::filesystem::path& path) const { return std::filesystem::relative(path, work).string(); }
  // Finds the save by its extension, so the tests need not know its name. It looks only at the top
  // level, which keeps files in saves/backups out, and it relies on there being one .sav, as
  // directory order is unspecified. Call it after a successful import: directory_iterator throws
  // if the saves folder does not exist, and an empty path comes back if no file matches.
  std::filesystem::path battery() const {
    for (const auto& entry : std::filesystem::directory_iterator(work / "prefs" / "saves"))
      if (entry.path().extension() == ".sav") return entry.path();
    return {};
  }
};

TEST_F(SaveTransfer, ImportBacksUpAndRefusalsChangeNothing) {
  // A real save followed by 24 KiB of 0xFF, 32768 bytes in all. Only the first 8192 may be kept,
  // so the stored file must equal game_save(1) again.
  Bytes padded = game_save(1);
  padded.resize(32768, 0xFF);
  test::write_bytes(work / "retroarch.srm", padded);
  const auto first = run({"--import-save", "retroarch.srm"});
  ASSERT_EQ(first.status, 0) << first.err;
  const auto save = battery();
  EXPECT_EQ(first.out, "Imported retroarch.srm (32 KiB save (padded), first 8 KiB used) -> " + shown(save) + "\n");
  EXPECT_EQ(read_file(save), game_save(1));

  // An all-0xFF save has no signature but is accepted with a note, unlike other.sav below, which
  // has the right size and foreign content.
  test::write_bytes(work / "blank.sav", Bytes(8192, 0xFF));
  const auto second = run({"--import-save", "blank.sav"});
  ASSERT_EQ(second.status, 0) << second.err;
  // The first import replaced nothing and so made no backup. The first entry found here is
  // therefore the one from the second import.
  const auto backups = std::filesystem::directory_iterator(save.parent_path() / "backups");
  const std::filesystem::path backup = backups->path();
  EXPECT_EQ(read_file(backup), game_save(1));
  EXPECT_EQ(second.out, "Imported blank.sav (raw 8 KiB EEPROM) -> " + shown(save) + "\nPrevious save backed up to " +
                            shown(backup) +
                            "\nNote: This save is blank, so importing it starts the game with no "
                            "progress.\n");

  struct Case {
    const char* file;
    Bytes bytes;
    std::string error;
  };
  // Each row isolates one reason. game.ss1 holds a valid save, so only its name can get it
  // refused; short.sav has the wrong size; other.sav has the right size but no game header.
  const Case refusals[] = {
      {"game.ss1", game_save(2),
       "That is a save state, not a battery save. Save states from other emulators can't be imported; use the "
       "in-game save file instead (.sav or .srm)."},
      {"short.sav", Bytes(1000, 0),
       "Unrecognized save size (1000 bytes). Lanternvale: Ember Chronicle uses a 8 KiB EEPROM save (8192 bytes, "
       ".sav or .srm)."},
      {"other.sav", Bytes(8192, 0x42),
       "This save doesn't belong to Lanternvale: Ember Chronicle (its game header is missing)."},
  };
  for (const Case& c : refusals) {
    test::write_bytes(work / c.file, c.bytes);
    const auto refused = run({"--import-save", c.file});
    EXPECT_EQ(refused.status, 1) << c.file;
    EXPECT_EQ(refused.err, "quillmere: " + c.error + "\n");
    // The blank save from the second import must still be there after every refusal.
    EXPECT_EQ(read_file(save), Bytes(8192, 0xFF)) << c.file;
  }
  const auto unreadable = run({"--import-save", "missing.sav"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "quillmere: Could not read missing.sav\n");
}

TEST_F(SaveTransfer, ImportKeepsTheSaveWhenItsBackupCannotBeWritten) {
  test::write_bytes(work / "first.sav", game_save(1));
  ASSERT_EQ(run({"--import-save", "first.sav"}).status, 0);
  const auto save = battery();
  // A file where the backups folder belongs.
  test::write_bytes(save.parent_path() / "backups", game_save(9));
  // This import has to back up game_save(1) first, which cannot work beneath a regular file. It
  // must stop before the replacement, or the only copy of the old save would be lost.
  test::write_bytes(work / "second.sav", game_save(2));
  const auto refused = run({"--import-save", "second.sav"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "quillmere: The current save could not be backed up into " +
                             shown(save.parent_path() / "backups") + ", so it was not replaced.\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(read_file(save), game_save(1));
}

TEST_F(SaveTransfer, ExportRunsFirstAndRoundTrips) {
  // Nothing has been imported yet in this fresh folder, so there is no battery file.
  EXPECT_EQ(run({"--export-save", "none.sav"}).err, "quillmere: There is no save to export yet.\n");
  test::write_bytes(work / "first.sav", game_save(3));
  ASSERT_EQ(run({"--import-save", "first.sav"}).status, 0);
  test::write_bytes(work / "second.sav", game_save(4));

  // Both modes in one run: the export must take the old save (3) before the import puts 4 in its
  // place. In the other order out.sav would hold 4.
  const auto both = run({"--export-save", "out.sav", "--import-save", "second.sav"});
  ASSERT_EQ(both.status, 0) << both.err;
  // rfind with position 0 matches only at the start, so this checks a prefix and leaves the rest
  // of the import report open.
  EXPECT_EQ(both.out.rfind("Exported " + shown(battery()) + " -> out.sav\nImported second.sav", 0), 0u) << both.out;
  EXPECT_EQ(read_file(work / "out.sav"), game_save(3));
  // The exported file is itself a valid import and brings progress 3 back over 4.
  ASSERT_EQ(run({"--import-save", "out.sav"}).status, 0);
  EXPECT_EQ(read_file(battery()), game_save(3));

  // A 512-byte battery file comes out as 8192 bytes with 0xFF after it.
  ASSERT_TRUE(write_file_atomic(battery(), Bytes(512, 7)));
  ASSERT_EQ(run({"--export-save", "small.sav"}).status, 0);
  // The 512 bytes of 7 stay in front and 7680 bytes of 0xFF fill the rest.
  Bytes expected(512, 7);
  expected.resize(8192, 0xFF);
  EXPECT_EQ(read_file(work / "small.sav"), expected);
}

// Runs without --game in a fresh folder. x.sav does not exist either, yet the message is about the
// ROM, so that check has to come before the save is read.
TEST(SaveTransferWithoutRom, SaysToChooseOne) {
  const auto work = test::fresh_folder();
  const auto run = run_quillmere({"--import-save", "x.sav", "--pref-dir", "prefs"}, work);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quillmere: No ROM is configured; choose it in the launcher first.\n");
}

TEST(ShortcutMode, CreatesALauncherForPlayAndRemovesItToTheTrash) {
  const auto work = test::fresh_folder();
  const auto launcher = work / "xdg" / "applications" / "Quillmere.desktop";
  const auto created = run_quillmere({"--create-shortcut", "applications"}, work);
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.out, "Shortcut created:\n" + launcher.string() + "\n");
  const std::string entry = test::read_text(launcher);
  // The entry must name the resolved absolute path, so links in the build path are followed before
  // comparing.
  const std::string program = std::filesystem::canonical(QUILLMERE_EXECUTABLE).string();
  // The newlines on both sides pin the whole Exec line, so an extra argument after --play would
  // fail too.
  EXPECT_NE(entry.find("\nExec=\"" + program + "\" --play\n"), std::string::npos) << entry;

  const auto removed = run_quillmere({"--remove-shortcut", "applications"}, work);
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.out, "Shortcut moved to the Trash.\n");
  EXPECT_FALSE(std::filesystem::exists(launcher));
  // The Path entry records where the file came from, which is what a file manager needs to restore
  // it.
  const std::string info = test::read_text(work / "xdg" / "Trash" / "info" / "Quillmere.desktop.trashinfo");
  EXPECT_NE(info.find("Path=" + launcher.string() + "\n"), std::string::npos) << info;
}

}  // namespace
}  // namespace quillmere
