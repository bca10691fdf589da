/*
 * Checks how Config reads settings.ini, keeps its pairs in memory and writes them back. Most tests
 * put exact text in a fresh folder, construct a Config over it, then compare typed reads or the
 * rewritten file byte for byte. Constructing a Config already loads the file, so the text must be
 * on disk first. A change through set saves at once, and a second Config on the same folder shows
 * what reached the disk rather than what the first one holds in memory.
 */
#include "storage/config.h"

#include "support/failing_writes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::fresh_folder;
using test::read_text;
using test::write_text;

// Writes the file before constructing, because the constructor does the reading. A Config made
// earlier on the same folder keeps its old values. The DataFolder is not portable and has no
// program folder, so paths get no special treatment here.
Config config_with_file(const std::filesystem::path& folder, const std::string& text) {
  write_text(folder / "settings.ini", text);
  return Config(DataFolder{folder, false, {}});
}

// Four pairs survive from nine lines: both comment styles, the line without an equals sign and the
// blank one give nothing, and the second audio.volume replaces the first. Blanks around key and
// value are trimmed, only the first equals sign splits, so the path keeps its own, and a # after a
// value belongs to the value.
TEST(Config, ReaderGrammar) {
  const auto folder = fresh_folder();
  Config config = config_with_file(folder,
                                   "# Quillmere settings\r\n"
                                   "; display.scale = Fit\r\n"
                                   "  \t rewind.enabled =  no \t\r\n"
                                   "rom.path = /games/a=b.gba\n"
                                   "not a pair\n"
                                   "launcher.music = true # not a comment\n"
                                   "audio.volume = 10\n"
                                   "audio.volume = 20\n"
                                   "\n");
  EXPECT_EQ(config.values().size(), 4u);
  EXPECT_FALSE(config.values().contains("; display.scale"));
  EXPECT_FALSE(config.get_bool("rewind.enabled", true));
  EXPECT_EQ(config.get("rom.path", ""), "/games/a=b.gba");
  EXPECT_EQ(config.get("launcher.music", ""), "true # not a comment");
  EXPECT_EQ(config.get_int("audio.volume", 0), 20);
  EXPECT_EQ(config.get("missing", "fallback"), "fallback");
}

// CR, LF and CR LF each end a line, even mixed in one file. In the mixed case, LF CR and CR CR LF
// each leave an extra empty line that must be skipped, and the last line has no ending at all.
// Whatever came in, a save writes CR LF.
TEST(Config, EveryLineEndingEndsALineAndSurvivesASave) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"CR LF", "# Quillmere settings\r\naudio.volume = 70\r\ndisplay.scale = Fit\r\nrom.path = /g/a.gba\r\n"},
      {"LF", "# Quillmere settings\naudio.volume = 70\ndisplay.scale = Fit\nrom.path = /g/a.gba\n"},
      {"CR", "# Quillmere settings\raudio.volume = 70\rdisplay.scale = Fit\rrom.path = /g/a.gba\r"},
      {"mixed", "# Quillmere settings\raudio.volume = 70\n\rdisplay.scale = Fit\r\r\nrom.path = /g/a.gba"},
  };
  const auto folder = fresh_folder();
  for (const auto& c : cases) {
    Config config = config_with_file(folder, c.text);
    EXPECT_EQ(config.values().size(), 3u) << c.name;
    EXPECT_EQ(config.get_int("audio.volume", 0), 70) << c.name;
    EXPECT_EQ(config.get("display.scale", ""), "Fit") << c.name;
    EXPECT_EQ(config.get("rom.path", ""), "/g/a.gba") << c.name;
    // The next change rewrites the file: the player's other settings are still in it.
    EXPECT_TRUE(config.set("rom.sha1", "abc")) << c.name;
    EXPECT_EQ(read_text(folder / "settings.ini"),
              "# Quillmere settings\r\naudio.volume = 70\r\ndisplay.scale = Fit\r\nrom.path = /g/a.gba\r\n"
              "rom.sha1 = abc\r\n")
        << c.name;
  }
}

// A value must be understood as a whole or the fallback is returned: "80%" and "8 0" give -7, not
// 80 or 8. Boolean words are case-sensitive, so "No" falls back to true while "no" reads as false.
// Integers beyond 32 bits saturate at the nearest limit instead of falling back, so "99999999999"
// reads as 2147483647.
TEST(Config, TypedReads) {
  struct Case {
    const char* value;
    bool as_bool;
    std::int32_t as_int;
  };
  // Fallbacks are true and -7, so a value that is not understood shows as one of them.
  const Case cases[] = {
      {"1", true, 1},
      {"true", true, -7},
      {"yes", true, -7},
      {"on", true, -7},
      {"0", false, 0},
      {"false", false, -7},
      {"no", false, -7},
      {"off", false, -7},
      {"No", true, -7},
      {"TRUE", true, -7},
      {"80%", true, -7},
      {"+80", true, 80},
      {"-80", true, -80},
      {"-", true, -7},
      {"8 0", true, -7},
      {"99999999999", true, 2147483647},
      {"-99999999999", true, -2147483647 - 1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
  };
  const auto folder = fresh_folder();
  for (const Case& c : cases) {
    Config config = config_with_file(folder, std::string("key = ") + c.value + "\n");
    EXPECT_EQ(config.get_bool("key", true), c.as_bool) << c.value;
    EXPECT_EQ(config.get_int("key", -7), c.as_int) << c.value;
  }
  // A key with nothing after the equals sign still exists: get returns the empty text, not the
  // fallback, while get_int finds no number and falls back.
  Config empty_value = config_with_file(folder, "key =\n");
  EXPECT_EQ(empty_value.get_int("key", 5), 5);
  EXPECT_EQ(empty_value.get("key", "x"), "");
}

TEST(Config, SavesSortedPairsWithHeaderAndReloads) {
  const auto folder = fresh_folder();
  Config config = config_with_file(folder, "zeta = 1\nalpha = 2\nalpha = 3\nfuture.key = kept\n");
  // A line break inside a value would split it into two lines on the next load, so CR and LF each
  // become a space, which is why two spaces appear in the file.
  EXPECT_TRUE(config.set("beta", "two\r\nlines"));
  EXPECT_EQ(read_text(folder / "settings.ini"),
            "# Quillmere settings\r\nalpha = 3\r\nbeta = two  lines\r\nfuture.key = kept\r\nzeta = 1\r\n");
  Config reloaded(DataFolder{folder, false, {}});
  // Equality also shows that the value in memory had its line break replaced, not just the text on
  // disk.
  EXPECT_EQ(reloaded.values(), config.values());

  EXPECT_TRUE(config.erase("zeta"));
  // The key is already gone, so the second erase reports that nothing changed.
  EXPECT_FALSE(config.erase("zeta"));
  EXPECT_TRUE(config.set_int("n", -12));
  EXPECT_TRUE(config.set_bool("b", false));
  EXPECT_EQ(Config(DataFolder{folder, false, {}}).get("n", ""), "-12");
  EXPECT_EQ(Config(DataFolder{folder, false, {}}).get("b", ""), "false");
}

// Compared as signed chars, 0xC3 would be -61 and sort before 'z' (122). As an unsigned byte it is
// 195 and sorts after, so the file order does not depend on the platform's char.
TEST(Config, KeysOrderByUnsignedBytes) {
  const auto folder = fresh_folder();
  Config config(DataFolder{folder, false, {}});
  config.set("\xC3\xA9t\xC3\xA9", "1");  // UTF-8 lead byte 0xC3 sorts after ASCII
  config.set("zz", "2");
  EXPECT_EQ(read_text(folder / "settings.ini"), "# Quillmere settings\r\nzz = 2\r\n\xC3\xA9t\xC3\xA9 = 1\r\n");
}

TEST(Config, EmptyMapSavesOnlyTheHeader) {
  const auto folder = fresh_folder();
  Config config = config_with_file(folder, "# Quillmere settings\n");
  EXPECT_TRUE(config.values().empty());
  EXPECT_TRUE(config.save());
  EXPECT_EQ(read_text(folder / "settings.ini"), "# Quillmere settings\r\n");
}

// The outside edit acts as a marker: if setting the same value again wrote anything, that text
// would be replaced. Here false means no write was needed, whereas in the failed save below it
// means the write did not succeed.
TEST(Config, UnchangedValueDoesNotTouchTheDisk) {
  const auto folder = fresh_folder();
  Config config(DataFolder{folder, false, {}});
  ASSERT_TRUE(config.set("audio.volume", "80"));
  write_text(folder / "settings.ini", "edited elsewhere\n");
  EXPECT_FALSE(config.set("audio.volume", "80"));
  EXPECT_EQ(read_text(folder / "settings.ini"), "edited elsewhere\n");
}

TEST(Config, FailedSaveKeepsThePreviousFileAndTheValueInMemory) {
  const auto folder = fresh_folder();
  Config config(DataFolder{folder, false, {}});
  ASSERT_TRUE(config.set("rom.path", "/old.gba"));
  const std::string before = read_text(folder / "settings.ini");
  {
    // Writes fail while this object lives, so the closing brace must come before the later set
    // that is expected to succeed.
    const test::FailingWrites full_disk;
    EXPECT_FALSE(config.set("rom.path", "/new.gba"));
  }
  EXPECT_EQ(read_text(folder / "settings.ini"), before);
  EXPECT_EQ(config.get("rom.path", ""), "/new.gba");
  // Each save writes the whole map, so changing an unrelated key also carries the rom.path that
  // failed to save earlier.
  EXPECT_TRUE(config.set("other", "x"));
  EXPECT_EQ(Config(DataFolder{folder, false, {}}).get("rom.path", ""), "/new.gba");
}

TEST(Config, BinaryGarbageLoadsWithoutHarm) {
  const auto folder = fresh_folder();
  std::string garbage;
  // Keeps the low byte of each shifted product, for example i = 1 gives 989, stored as 0xDD. The
  // sequence is fixed, so a failure can be repeated.
  for (int i = 0; i < 4096; ++i) garbage.push_back(char((i * 7919) >> 3));
  // The leading line break ends whatever line the garbage left open, so the ok pair starts on its
  // own line.
  garbage += "\nok = 1\n";
  Config config = config_with_file(folder, garbage);
  EXPECT_EQ(config.get("ok", ""), "1");
  EXPECT_TRUE(config.save());
  Config reloaded(DataFolder{folder, false, {}});
  // Whatever pairs the garbage happened to form must come back unchanged after a save and reload.
  EXPECT_EQ(reloaded.values(), config.values());
}

TEST(Config, MissingFileMeansDefaults) {
  const auto folder = fresh_folder();
  // Neither folder level exists yet; the constructor creates both, and a missing file leaves the
  // map empty. A later load reports the absence by returning false.
  Config config(DataFolder{folder / "new" / "deeper", false, {}});
  EXPECT_TRUE(std::filesystem::is_directory(folder / "new" / "deeper"));
  EXPECT_TRUE(config.values().empty());
  EXPECT_FALSE(config.load());
}

TEST(Config, PortablePathsAreKeptRelativeToTheProgramFolder) {
  const auto folder = fresh_folder();
  const auto program = folder / "program";
  Config config(DataFolder{program / "userdata", true, program});
  config.set_path("rom.path", (program / "rom" / "game.gba").string());
  EXPECT_EQ(config.get("rom.path", ""), "rom/game.gba");
  EXPECT_EQ(config.get_path("rom.path"), (program / "rom" / "game.gba").string());

  // The text starts with the program folder, but the two parent steps lead out of it, so a plain
  // prefix test would be fooled. Such a path is stored unshortened and get_path returns it as it
  // is.
  config.set_path("rom.path", (program / "rom" / ".." / ".." / "elsewhere" / "game.gba").string());
  EXPECT_EQ(config.get("rom.path", ""), (program / "rom" / ".." / ".." / "elsewhere" / "game.gba").string());
  EXPECT_EQ(config.get_path("rom.path"), config.get("rom.path", ""));

  config.set_path("bios.path", "relative/bios.bin");  // not absolute: stored as given
  EXPECT_EQ(config.get("bios.path", ""), "relative/bios.bin");

  Config not_portable(DataFolder{folder / "data", false, {}});
  not_portable.set_path("rom.path", (program / "rom" / "game.gba").string());
  EXPECT_EQ(not_portable.get_path("rom.path"), (program / "rom" / "game.gba").string());
}

// The get and set of a SettingsIO must work on the Config it was made from: the value set through
// it is on disk for a fresh Config, and an unset key returns the caller's fallback.
TEST(Config, SettingsIoReachesTheStore) {
  const auto folder = fresh_folder();
  Config config(DataFolder{folder, false, {}});
  SettingsIO io = settings_io(config);
  io.set("display.scale", "Fit");
  EXPECT_EQ(io.get("display.scale", "Integer"), "Fit");
  EXPECT_EQ(io.get("display.aspect", "3:2"), "3:2");
  EXPECT_EQ(Config(DataFolder{folder, false, {}}).get("display.scale", ""), "Fit");
}

}  // namespace
}  // namespace quillmere
