// Battery saves from other emulators: every layout that is accepted, every refusal in its order, the
// backups made before a save is replaced, and the raw export.
#include "storage/battery_transfer.h"

#include "base/file_io.h"
#include "bounded_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstring>

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A save of the supported game: its signature, then some progress.
Bytes game_image() {
  Bytes image(battery_image_size, 0xFF);
  const std::uint8_t signature[8] = {0, 0, 'N', 'R', 'H', 'C', 'M', 'E'};
  std::memcpy(image.data(), signature, 8);
  // The product is cut to one byte, so i = 37 gives 259, stored as 3. These mixed values keep the
  // image from being all 0xFF or all 0x00, the two fills that BlankSavesImportWithANote expects a
  // note for.
  for (std::size_t i = 8; i < 200; ++i) image[i] = std::uint8_t(i * 7);
  return image;
}

// The first argument is taken by value and grown, so a caller's image stays unchanged and can be
// reused for the next case.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Sixteen copies of the 8192-byte image make 131072 bytes, the 128 KiB mirrored layout; zero times
// would give an empty file.
Bytes repeat(const Bytes& block, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out = concat(out, block);
  return out;
}

// The string's range leaves out the terminating zero, so the bytes are exactly the visible text.
Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(ConvertBatterySave, AcceptsTheLayoutsOtherEmulatorsWrite) {
  const Bytes image = game_image();
  struct Case {
    const char* name;
    Bytes file;
    const char* file_name;
    std::string description;
  };
  // A short tail is accepted up to 64 bytes whatever it holds, while a longer one must be padding
  // or repeats of the image. The padded file with a trailer is 8192 + 24576 + 40 = 32808 bytes and
  // is still described as 32 KiB. The DeSmuME case adds 44 bytes of marker text and 82 more, 126
  // in all, too long for a plain trailer, so the marker has to be recognised.
  const Case cases[] = {
      {"raw", image, "game.sav", "raw 8 KiB EEPROM"},
      {"trailer", concat(image, Bytes(16, 0x42)), "game.sav", "8 KiB EEPROM with 16 extra bytes (ignored)"},
      {"longest trailer", concat(image, Bytes(64, 0)), "game.srm", "8 KiB EEPROM with 64 extra bytes (ignored)"},
      {"padded srm", concat(image, Bytes(24576, 0xFF)), "game.srm", "32 KiB save (padded), first 8 KiB used"},
      {"zero padded", concat(image, Bytes(65536 - 8192, 0)), "game.srm", "64 KiB save (padded), first 8 KiB used"},
      {"padded with trailer", concat(concat(image, Bytes(24576, 0xFF)), Bytes(40, 7)), "g.sav",
       "32 KiB save (padded), first 8 KiB used"},
      {"mirrored", repeat(image, 16), "game.sa1", "128 KiB save (mirrored), first 8 KiB used"},
      {"desmume", concat(concat(image, text_bytes("|<--Snip above here to create a raw sav file")), Bytes(82, 1)),
       "game.dsv", "DeSmuME .dsv, raw 8 KiB EEPROM"},
  };
  for (const Case& c : cases) {
    const ImportResult result = convert_battery_save(c.file, c.file_name);
    ASSERT_TRUE(result.ok) << c.name << ": " << result.error;
    EXPECT_EQ(result.description, c.description) << c.name;
    // Every layout must come down to the same 8 KiB image, with trailer, padding and mirrored
    // copies dropped.
    EXPECT_EQ(result.bytes, image) << c.name;
    EXPECT_EQ(result.note, "") << c.name;
  }
}

TEST(ConvertBatterySave, RefusesWithTheFirstReasonThatApplies) {
  const std::string state =
      "That is a save state, not a battery save. Save states from other emulators can't be imported; use the "
      "in-game save file instead (.sav or .srm).";
  const std::string other_game =
      "This save is 32 KiB and its extra data is not padding, so it is from another game. Lanternvale: Ember "
      "Chronicle uses a 8 KiB EEPROM save.";
  const Bytes image = game_image();
  Bytes foreign = image;
  // Index 2 is the first letter of the signature; the size stays right, so the missing header is
  // the one thing left to refuse.
  foreign[2] = 'X';
  Bytes unrelated_tail = concat(image, Bytes(24576, 0xFF));
  // Offset 20000 lies past the first 8192 bytes, so the signature and progress stay intact. One
  // byte that is neither padding nor a match for the image at the same place (20000 - 2 * 8192 =
  // 3616, where it holds 0xFF) is enough to make the tail foreign.
  unrelated_tail[20000] = 1;
  struct Case {
    const char* name;
    Bytes file;
    const char* file_name;
    std::string error;
  };
  // Most save-state names carry a valid image, so the extension alone must cause the refusal, in
  // upper case too. The 10-byte .state file and the 6-byte RZIP file also have a wrong size, yet
  // must get the save-state message, which shows that name and content are checked before size. An
  // empty file gets its own message instead of the size one, and 8192 + 65 = 8257 bytes is one
  // past the longest trailer.
  const Case cases[] = {
      {".ss1 of any size", image, "game.ss1", state},
      {".state3", image, "game.STATE3", state},
      {".state", Bytes(10), "game.state", state},
      {".sgm", image, "a.sgm", state},
      {".ml0", image, "a.ml0", state},
      {".save_state", image, "a.save_state", state},
      {"RASTATE content", concat(text_bytes("RASTATE"), image), "game.sav", state},
      {"PNG content", concat(Bytes{0x89, 'P', 'N', 'G'}, image), "game.sav", state},
      {"RZIP content", text_bytes("RZIPv1"), "game.srm", state},
      {"empty", Bytes{}, "game.sav", "The file is empty."},
      {"1000 bytes", Bytes(1000, 0), "game.sav",
       "Unrecognized save size (1000 bytes). Lanternvale: Ember Chronicle uses a 8 KiB EEPROM save (8192 bytes, "
       ".sav or .srm)."},
      {"one byte over the trailer", Bytes(8192 + 65, 0), "game.sav",
       "Unrecognized save size (8257 bytes). Lanternvale: Ember Chronicle uses a 8 KiB EEPROM save (8192 bytes, "
       ".sav or .srm)."},
      {"another game's 32 KiB", unrelated_tail, "game.srm", other_game},
      {"no game header", foreign, "game.sav",
       "This save doesn't belong to Lanternvale: Ember Chronicle (its game header is missing)."},
  };
  for (const Case& c : cases) {
    const ImportResult result = convert_battery_save(c.file, c.file_name);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    // A refused file must hand back no bytes, so a caller has nothing it could write over the
    // current save.
    EXPECT_TRUE(result.bytes.empty()) << c.name;
  }
}

TEST(ConvertBatterySave, BlankSavesImportWithANote) {
  // Neither fill contains the game's signature, so a blank image has to be let through despite the
  // header check that refuses the foreign image above.
  for (std::uint8_t fill : {0xFF, 0x00}) {
    const ImportResult result = convert_battery_save(Bytes(8192, fill), "blank.sav");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.note, "This save is blank, so importing it starts the game with no progress.");
    EXPECT_EQ(result.bytes, Bytes(8192, fill));
  }
}

// A picked file is judged by its size before it is read: a 1 GiB file (sparse, so it costs no disk)
// must be refused within a memory ceiling far below its size.
TEST(ImportBatteryFile, RefusesWhatIsTooLargeBeforeReadingIt) {
  const auto folder = test::fresh_folder();
  // The second size is 131072 + 64 + 4096 + 1 = 135233 bytes. Both sizes must give the same
  // wording as a small file of the wrong size, with the full byte count in it.
  const struct {
    const char* name;
    std::uint64_t size;
  } cases[] = {{"1 GiB", std::uint64_t(1) << 30}, {"just past the largest layout", 131072 + 64 + 4096 + 1}};
  for (const auto& c : cases) {
    const auto file = folder / (std::string(c.name) + ".sav");
    // resize_file needs an existing file, so an empty one is created first and then stretched.
    test::write_text(file, "");
    std::filesystem::resize_file(file, c.size);
    const std::string expected = "Unrecognized save size (" + std::to_string(c.size) +
                                 " bytes). Lanternvale: Ember Chronicle uses a 8 KiB EEPROM save (8192 bytes, "
                                 ".sav or .srm).";
    // The ceiling of 256 << 20 is 268435456 bytes, a quarter of the 1 GiB case, so an import that
    // loaded the whole file into memory could not succeed here.
    EXPECT_EQ(test::run_bounded([&] { return import_battery_file(file).error == expected; }, rlim_t(256) << 20), 0)
        << c.name;
  }
  // The largest layout, a padded 128 KiB save, is still read and accepted; a pipe is refused unread.
  test::write_text(folder / "big.sav", "");
  // The 8192-byte image and 122880 bytes of padding add up to exactly 131072.
  write_file_atomic(folder / "big.sav", concat(game_image(), Bytes(131072 - 8192, 0xFF)));
  EXPECT_TRUE(import_battery_file(folder / "big.sav").ok);
  // Nothing ever opens the pipe for writing, so a plain blocking open for reading would wait
  // forever and hang the test; the importer must notice the file type first.
  ASSERT_EQ(::mkfifo((folder / "pipe.sav").c_str(), 0600), 0);
  EXPECT_EQ(import_battery_file(folder / "pipe.sav").error, "Could not read " + (folder / "pipe.sav").string());
}

TEST(FormatSaveSize, WholeKibOrBytes) {
  EXPECT_EQ(format_save_size(8192), "8 KiB");
  EXPECT_EQ(format_save_size(32768), "32 KiB");
  // Only exact multiples of 1024 are shown in KiB: 1025 is not rounded down to 1 KiB, and 512
  // stays in bytes.
  EXPECT_EQ(format_save_size(1000), "1000 bytes");
  EXPECT_EQ(format_save_size(1025), "1025 bytes");
  EXPECT_EQ(format_save_size(512), "512 bytes");
}

// Backup names carry local time, so the stamps are built from local fields to make the expected
// names hold in whatever time zone the test runs.
std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving applies; leaving it at 0 would
  // shift the time by an hour on summer dates.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(BackupBatterySave, SameSecondGetsTheNextNumberAndTenAreKept) {
  const auto folder = test::fresh_folder();
  const auto battery = folder / "abc.sav";
  const auto backups = folder / "backups";
  // An empty path is the result when there is nothing to copy.
  EXPECT_EQ(backup_battery_save(battery, backups, 10), std::filesystem::path()) << "no battery file, no backup";

  ASSERT_TRUE(write_file_atomic(battery, game_image()));
  const std::time_t t = local_time(2025, 3, 9, 14, 5, 59);
  EXPECT_EQ(backup_battery_save(battery, backups, 10, t), backups / "abc-20250309-140559-n1.sav");
  EXPECT_EQ(backup_battery_save(battery, backups, 10, t), backups / "abc-20250309-140559-n2.sav");
  EXPECT_EQ(read_file(backups / "abc-20250309-140559-n2.sav"), game_image());

  // These run from 14:06:59 to 14:14:59 and take n3 to n11, since the counter goes on across
  // seconds. With the first two that makes eleven backups, so the limit of ten removes n1.
  for (int i = 1; i <= 9; ++i) backup_battery_save(battery, backups, 10, t + 60 * i);
  const auto kept = list_backups(backups, "abc");
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front(), backups / "abc-20250309-141459-n11.sav");
  EXPECT_EQ(kept.back(), backups / "abc-20250309-140559-n2.sav") << "made after the first of its second";
  EXPECT_FALSE(std::filesystem::exists(backups / "abc-20250309-140559-n1.sav")) << "the oldest goes first";
}

// The clock or the time zone went back, stamps lie in the future, or a dozen backups fall in one
// second: the backup just made is the newest, exists, and the one made longest ago goes.
TEST(BackupBatterySave, TheNewestIsTheLastMadeWhateverTheClockSays) {
  const std::time_t t = local_time(2025, 3, 9, 14, 5, 59);
  struct Case {
    const char* name;
    std::vector<std::time_t> clock;  // the time of each backup, in the order they are made
  };
  // With two older files already in the folder, the cases make 5, 4, 12 and 12 backups, so the
  // limit of ten is reached only in the last two.
  const std::vector<Case> cases = {
      {"clock goes back a day", {t, t + 1, t + 2, t - 86400, t - 86399}},
      {"earlier version's names from the future", {t + 1000000, t + 1000001, t, t}},
      {"twelve in one second", std::vector<std::time_t>(12, t)},
      {"each an hour earlier",
       {t, t - 3600, t - 7200, t - 10800, t - 14400, t - 18000, t - 21600, t - 25200, t - 28800, t - 32400, t - 36000,
        t - 39600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = test::fresh_folder();
    const auto battery = folder / "abc.sav";
    const auto backups = folder / "backups";
    std::filesystem::create_directories(backups);
    // Backups of an earlier version, named by the time alone.
    test::write_text(backups / "abc-20991231-235959.sav", "old");
    // A stamp in 2099 is later than any made below, so ordering by time alone would put these two
    // first and fail the checks.
    test::write_text(backups / "abc-20991231-235959-2.sav", "old");
    std::vector<std::filesystem::path> made;
    for (std::size_t i = 0; i < c.clock.size(); ++i) {
      Bytes image = game_image();
      // Each round gets its own byte, so comparing contents shows that the backup holds the save
      // just written and not a copy from an earlier round.
      image[100] = std::uint8_t(i);
      ASSERT_TRUE(write_file_atomic(battery, image));
      const std::filesystem::path backup = backup_battery_save(battery, backups, 10, c.clock[i]);
      ASSERT_FALSE(backup.empty());
      ASSERT_TRUE(std::filesystem::exists(backup)) << "the message names " << backup;
      EXPECT_EQ(read_file(backup), image);
      made.push_back(backup);
      const auto listed = list_backups(backups, "abc");
      ASSERT_FALSE(listed.empty());
      EXPECT_EQ(listed.front(), backup) << "the backup just made comes first";
    }
    const auto kept = list_backups(backups, "abc");
    // The two older files count towards the limit: 5 made gives 7 kept, while 12 made gives 14,
    // cut to 10.
    ASSERT_EQ(kept.size(), std::min<std::size_t>(10, made.size() + 2));
    // Newest first, in the order they were made; the earlier version's come last or are gone.
    for (std::size_t i = 0; i < std::min<std::size_t>(kept.size(), made.size()); ++i)
      EXPECT_EQ(kept[i], made[made.size() - 1 - i]);
    if (made.size() >= 10) EXPECT_FALSE(std::filesystem::exists(backups / "abc-20991231-235959.sav"));
  }
}

TEST(ListBackups, OnlyThisStemsSavesNewestFirst) {
  const auto folder = test::fresh_folder();
  // The last three names must be left out for a longer stem, a wrong extension and a prefix before
  // the stem. Their dates are later than the two matches, so any that slipped through would come
  // first.
  for (const char* name : {"abc-20240101-000000.sav", "abc-20250101-000000.sav", "abcd-20260101-000000.sav",
                           "abc-20270101-000000.txt", "xabc-20280101-000000.sav"})
    test::write_text(folder / name, "x");
  const auto found = list_backups(folder, "abc");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].filename(), "abc-20250101-000000.sav");
  EXPECT_EQ(found[1].filename(), "abc-20240101-000000.sav");
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(list_backups(folder / "missing", "abc").empty());
}

TEST(ListBackups, SameSecondOrderedByTheirCounter) {
  const auto folder = test::fresh_folder();
  for (const char* name : {"abc-20250101-000000.sav", "abc-20250101-000000-2.sav", "abc-20250101-000000-10.sav",
                           "abc-20250101-000000-9.sav", "abc-20240101-000000-3.sav", "abc-20250101-000001.sav"})
    test::write_text(folder / name, "x");
  std::vector<std::string> names;
  for (const auto& path : list_backups(folder, "abc")) names.push_back(path.filename().string());
  // Counters compare as numbers, so 10 precedes 9 and 2, where text order would put it last of the
  // three. A name without a counter is the oldest of its second, and the time outranks the
  // counter, so the 2024 file with 3 ends the list.
  EXPECT_EQ(names, (std::vector<std::string>{"abc-20250101-000001.sav", "abc-20250101-000000-10.sav",
                                             "abc-20250101-000000-9.sav", "abc-20250101-000000-2.sav",
                                             "abc-20250101-000000.sav", "abc-20240101-000000-3.sav"}));
}

TEST(BackupDateLabel, FromTheTimeInTheName) {
  const std::string sha1 = "4d0ab1d820035ec8817e3fe28c93b2d368ce11a6";
  // The stamp is looked for at the end of the name, so a dash within the stem, as in my-game, does
  // no harm. A suffix that is not a counter, or a time of five digits, makes the label fall back
  // to the file name without folder and extension.
  const std::pair<std::string, std::string> cases[] = {
      {"b/abc-20250309-140559.sav", "2025-03-09 14:05:59"},
      {"b/abc-20250309-140559-2.sav", "2025-03-09 14:05:59"},  // two in one second, earlier versions
      {"b/" + sha1 + "-20250309-140559-2.sav", "2025-03-09 14:05:59"},
      {"b/" + sha1 + "-20250309-140559-n17.sav", "2025-03-09 14:05:59"},
      {"b/my-game-20250309-140559-n3.sav", "2025-03-09 14:05:59"},
      {"b/short.sav", "short"},
      {"b/abc-20250309-140559-x.sav", "abc-20250309-140559-x"},
      {"b/abc-20250309-14055.sav", "abc-20250309-14055"},
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(backup_date_label(name), label) << name;
}

TEST(ExportBatterySave, RawImageOfExactly8KiB) {
  const auto folder = test::fresh_folder();
  const auto battery = folder / "abc.sav";
  TransferMessage missing = export_battery_save(battery, folder / "out.sav");
  EXPECT_TRUE(missing.error);
  EXPECT_EQ(missing.message, "There is no save to export yet. Play the game first.");

  // A 512-byte battery is smaller than the exported image, so this covers filling up as well as
  // copying.
  ASSERT_TRUE(write_file_atomic(battery, Bytes(512, 0x12)));
  // The target has no extension, and .sav is added to it.
  const TransferMessage done = export_battery_save(battery, folder / "out");
  EXPECT_FALSE(done.error);
  EXPECT_EQ(done.message,
            "Exported to " + (folder / "out.sav").string() + " (raw 8 KiB, works in mGBA, VBA-M and RetroArch).");
  Bytes expected(512, 0x12);
  // The 7680 bytes after the first 512 must be 0xFF.
  expected.resize(8192, 0xFF);
  EXPECT_EQ(read_file(folder / "out.sav"), expected);

  // The export does not create a missing target folder; it reports the failure with the full path,
  // and the .srm extension is kept as given.
  const TransferMessage refused = export_battery_save(battery, folder / "no-such-folder" / "x.srm");
  EXPECT_TRUE(refused.error);
  EXPECT_EQ(refused.message, "Could not write " + (folder / "no-such-folder" / "x.srm").string());
}

}  // namespace
}  // namespace quillmere
