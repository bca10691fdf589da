/*
 * Writes cartridge images and odd files into a scratch folder, runs check_rom on them and compares
 * the verdict's message word for word, since that text is what a caller has to show. Acceptance
 * rests on the repaired image, so a trimmed dump can pass while a full-size one with a single
 * changed bit is refused. Where the two differ, the same path also goes to load_rom: it can load a
 * release that check_rom refuses, and it gives a technical reason where check_rom gives a plain
 * sentence.
 */
#include "rom/rom_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/sha1.h"
#include "build_config.h"
#include "rom_fixtures.h"

namespace quillmere {
namespace {

using test::Bytes;

// The file on disk is only the first 12 MiB, so the verdict is good only because 4 MiB of 0xFF are
// put back before the hash is compared. WorkingFolder is declared after ScratchFolder so that it
// is destroyed first: the process leaves the folder before the folder is deleted.
TEST(RomCheck, SupportedDumpIsOkWithAnAbsolutePath) {
  test::ScratchFolder folder;
  test::write_bytes(folder / "Lanternvale.gba", test::prefix(test::supported_image(), 12 * test::mib));
  test::WorkingFolder inside(folder.path());

  const RomVerdict verdict = check_rom("Lanternvale.gba", test::supported_sha1());
  EXPECT_TRUE(verdict.ok) << verdict.message;
  EXPECT_EQ(verdict.message, "");
  EXPECT_TRUE(verdict.path.is_absolute());
  // Compares the files rather than the spelling of the paths, so a temp folder reached through a
  // symbolic link does not fail the test.
  EXPECT_TRUE(std::filesystem::equivalent(verdict.path, folder / "Lanternvale.gba"));
  EXPECT_EQ(verdict.image.sha1, test::supported_sha1());
  EXPECT_EQ(verdict.image.repairs, "Restored 4 MiB of trimmed padding");
}

TEST(RomCheck, SupportedHeaderWithOtherContentIsNotTheSupportedDump) {
  test::ScratchFolder folder;
  Bytes altered = test::supported_image();
  // Flips one bit at 5 MiB, far behind the header and inside the pseudo-random part. The header
  // stays valid and names the right game, so only the hash can tell this dump apart; that is why
  // Found and Needed both show [K7QE] rev 0.
  altered[5 * test::mib] ^= 1;
  test::write_bytes(folder / "game.gba", altered);

  const RomVerdict verdict = check_rom(folder / "game.gba", test::supported_sha1());
  EXPECT_FALSE(verdict.ok);
  EXPECT_EQ(verdict.message,
            "That ROM is not the supported dump.\n"
            "Found: KESTRELGLENX [K7QE] rev 0\n"
            "Needed: Lanternvale: Ember Chronicle (USA) [K7QE] rev 0\n"
            "SHA-1 " +
                sha1_hex(altered));
}

TEST(RomCheck, EachRefusalHasItsOwnMessage) {
  struct Case {
    const char* what;
    Bytes file;
    std::string message;  // "SHA-1 " is followed by the file's SHA-1
  };
  const Bytes european = test::small_rom(8192, "KESTRELGLENX", "K7QP", 0);
  Bytes european_bad_header = european;
  // Inverting every bit of the complement byte makes it wrong whatever its value was.
  european_bad_header[0xBD] ^= 0xFF;
  const Bytes other = test::small_rom(8192, "OTHERGAME", "AXYE", 2);
  const std::string_view text =
      "This is a text file, not a cartridge image. It is long enough to have a header.\n"
      "0123456789012345678901234567890123456789012345678901234567890123456789012345\n";

  const Case cases[] = {
      {"European", european,
       "That ROM is a European release of Lanternvale: Ember Chronicle.\n"
       "Quillmere only runs the USA release [K7QE] rev 0.\nSHA-1 " +
           sha1_hex(european)},
      {"Japanese", test::small_rom(8192, "KESTRELGLENX", "K7QJ", 1),
       "That ROM is a Japanese release of Lanternvale: Ember Chronicle.\n"
       "Quillmere only runs the USA release [K7QE] rev 0.\nSHA-1 " +
           sha1_hex(test::small_rom(8192, "KESTRELGLENX", "K7QJ", 1))},
      // The release is still named when its header fails the check.
      {"European with a bad header", european_bad_header,
       "That ROM is a European release of Lanternvale: Ember Chronicle.\n"
       "Quillmere only runs the USA release [K7QE] rev 0.\nSHA-1 " +
           sha1_hex(european_bad_header)},
      {"another game", other,
       "That ROM is not the supported dump.\nFound: OTHERGAME [AXYE] rev 2\n"
       "Needed: Lanternvale: Ember Chronicle (USA) [K7QE] rev 0\nSHA-1 " +
           sha1_hex(other)},
      {"text file", Bytes(text.begin(), text.end()), "That file is not a Game Boy Advance ROM."},
      {"empty file", Bytes{}, "That file is not a Game Boy Advance ROM."},
      {"tiny file", Bytes(10, 0xFF), "That file is not a Game Boy Advance ROM."},
  };

  test::ScratchFolder folder;
  // Runs the table once with the fingerprint of an image that is not among the cases and once with
  // none, because the wording must not depend on whether a fingerprint is given.
  for (const std::string_view pinned : {std::string_view(test::zero_tail_sha1()), std::string_view()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pinned.empty() ? ", unpinned" : ", pinned"));
      // The same name is reused for each case; write_bytes truncates, so a short file keeps
      // nothing of the longer one before it.
      test::write_bytes(folder / "rom.gba", c.file);
      const RomVerdict verdict = check_rom(folder / "rom.gba", pinned);
      EXPECT_FALSE(verdict.ok);
      EXPECT_EQ(verdict.message, c.message);
    }
  }
}

// Loading and accepting are separate results: ok says that the file was read and has a valid
// header, accepted that it is the supported dump. A European dump gets the first without the
// second, and other_release holds the phrase that names it.
TEST(RomCheck, EuropeanDumpStillLoads) {
  test::ScratchFolder folder;
  test::write_bytes(folder / "eu.gba", test::small_rom(8192, "KESTRELGLENX", "K7QP", 0));
  const RomLoadResult load = load_rom(folder / "eu.gba", "");
  EXPECT_TRUE(load.ok) << load.error;
  EXPECT_FALSE(load.image.accepted);
  EXPECT_EQ(load.image.other_release, "a European release");
}

TEST(RomCheck, CallsWithoutAFingerprintUseTheBuilds) {
  test::ScratchFolder folder;
  test::write_bytes(folder / "rom.gba", test::small_rom(4096, "KESTRELGLENX", "K7QE", 0));
  // The expected value is read from the build's own constant, so the test holds for pinned and
  // unpinned builds alike.
  const bool build_is_unpinned = std::string_view(build::pinned_sha1).empty();
  EXPECT_EQ(load_rom(folder / "rom.gba").image.unpinned, build_is_unpinned);
  // A 4096-byte ROM is no supported dump, so this also shows that a refused verdict still carries
  // the loaded image's details.
  EXPECT_EQ(check_rom(folder / "rom.gba").image.unpinned, build_is_unpinned);
}

TEST(RomCheck, MissingFilesAndFoldersAreToldApart) {
  test::ScratchFolder folder;
  test::WorkingFolder inside(folder.path());
  // Built from current_path() after the change of folder, not from folder.path(): the system may
  // report the same folder under another spelling, and the message is compared as text.
  const std::filesystem::path absolute = std::filesystem::current_path() / "absent.gba";

  const RomVerdict missing = check_rom("absent.gba", "");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message, "The ROM file could not be found:\n" + absolute.string());

  // Things that exist but are no regular file are refused without being read: a named pipe with
  // no writer would block the open for ever, a device would never end.
  std::filesystem::create_directory(folder / "folder.gba");
  // Stops the test if the pipe cannot be made, since the loop below would then meet a missing file
  // and fail for another reason.
  ASSERT_EQ(mkfifo((folder / "pipe.gba").c_str(), 0600), 0);
  const struct {
    std::filesystem::path odd;
    const char* why;
  } odd_files[] = {{folder / "folder.gba", "it is a folder, not a file"},
                   {folder / "pipe.gba", "it is a named pipe, not a regular file"},
                   {"/dev/zero", "it is a device, not a regular file"}};
  // check_rom gives the same sentence for the three kinds, while load_rom keeps the reason that
  // tells them apart.
  for (const auto& [odd, why] : odd_files) {
    const RomVerdict not_a_file = check_rom(odd, "");
    EXPECT_FALSE(not_a_file.ok) << odd;
    EXPECT_EQ(not_a_file.message, "That file is not a Game Boy Advance ROM.") << odd;
    EXPECT_EQ(load_rom(odd, "").error, "could not open " + odd.string() + " (" + why + ")");
  }

  // A regular file that the system will not hand over is not called "not a ROM": the reason is
  // shown. /proc/self/mem is one even for root (reading it from the start fails).
  const RomVerdict unreadable = check_rom("/proc/self/mem", "");
  EXPECT_EQ(unreadable.message, "The ROM file could not be read (Input/output error):\n/proc/self/mem");
  // Root may read a file whatever its permission bits say, so this case only means something for
  // an ordinary user.
  if (::geteuid() != 0) {
    // The unnamed stream is destroyed at the end of this statement, so the byte is written and the
    // file closed before its permissions are taken away.
    std::ofstream(folder / "locked.gba") << "x";
    std::filesystem::permissions(folder / "locked.gba", std::filesystem::perms::none);
    EXPECT_EQ(check_rom(folder / "locked.gba", "").message,
              "The ROM file could not be read (Permission denied):\n" + (folder / "locked.gba").string());
  }

  // An empty path must stay empty in the message. Made absolute like the relative one above, it
  // could show the working folder as the missing ROM.
  const RomVerdict nothing = check_rom("", "");
  EXPECT_FALSE(nothing.ok);
  EXPECT_EQ(nothing.message, "The ROM file could not be found:\n");
}

}  // namespace
}  // namespace quillmere
