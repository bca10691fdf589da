/*
 * Loads whole files through load_rom and checks what comes back: the bytes, the header fields, the
 * two hashes, the list of repairs and whether the image is accepted. With a fingerprint, repairs
 * are tried until the result hashes to it; without one, nothing is padded or cut and acceptance
 * goes by header and size. A failed match is not a failed load: ok stays true for a readable ROM
 * with a valid header, and only accepted turns false. One test calls repair_dump directly, with a
 * small target size, to reach the length limit cheaply.
 */
#include "rom/rom_image.h"
#include "rom/rom_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "base/sha1.h"
#include "rom/rom_header.h"
#include "rom_fixtures.h"

namespace quillmere {
namespace {

using test::Bytes;
using test::mib;

constexpr std::string_view unpinned = "";

// With no repair needed, the hash of the file and the hash of the image are the same value, and
// the repair text stays empty.
TEST(RomLoad, PinnedImageLoadsUnchangedWithItsIdentity) {
  test::ScratchFolder folder;
  test::write_bytes(folder / "game.gba", test::supported_image());

  const RomLoadResult result = load_rom(folder / "game.gba", test::supported_sha1());
  ASSERT_TRUE(result.ok) << result.error;
  const RomImage& image = result.image;
  EXPECT_TRUE(image.accepted);
  EXPECT_FALSE(image.unpinned);
  EXPECT_EQ(image.repairs, "");
  EXPECT_EQ(image.sha1, test::supported_sha1());
  EXPECT_EQ(image.raw_sha1, test::supported_sha1());
  EXPECT_EQ(image.bytes, test::supported_image());
  EXPECT_EQ(image.title, "KESTRELGLENX");
  EXPECT_EQ(image.game_code, "K7QE");
  EXPECT_EQ(image.maker_code, "01");
  EXPECT_EQ(image.version, 0);
  EXPECT_EQ(image.complement, 0x40);
  EXPECT_TRUE(image.header_valid);
  EXPECT_EQ(image.other_release, "");
}

struct RepairCase {
  const char* what;
  // A function rather than the bytes, so that a dump of 12 to 32 MiB is built when its case runs
  // instead of the whole table being held in memory at once.
  std::function<Bytes()> file;
  bool zero_tail;  // pinned to the zero-tail image instead of the 0xFF-tail one
  // The exact text, with steps joined by "; " in a fixed order: copier header, then overdump or
  // padding, then cartridge header.
  const char* repairs;
};

TEST(RomLoad, RepairsRestoreThePinnedImageAndSayWhatTheyDid) {
  const auto& image = test::supported_image();
  // Returns a fresh copy with the new title but the old complement, so the header check fails on
  // it and the shared image stays untouched.
  const auto titled = [&] {
    Bytes edited = image;
    test::patch_title(edited, "MY HACK");
    return edited;
  };
  // The restored sizes follow from the 4 MiB tail of 4194304 bytes: a dump that keeps 100 bytes of
  // it gets 4194204 back, one that keeps 512 gets 4193792. Neither is a whole number of KiB, so
  // both are given in bytes.
  const RepairCase cases[] = {
      {"copier header", [&] { return test::concat(test::copier_header(), image); }, false,
       "Removed a 512-byte copier header"},
      {"overdump mirrored to 32 MiB", [&] { return test::concat(image, image); }, false, "Cut 16 MiB of overdump"},
      {"overdump by 1 KiB", [&] { return test::concat(image, Bytes(1024, 0x5A)); }, false, "Cut 1 KiB of overdump"},
      {"last 4 MiB of 0xFF trimmed", [&] { return test::prefix(image, 12 * mib); }, false,
       "Restored 4 MiB of trimmed padding"},
      {"last 4 MiB of zeros trimmed", [&] { return test::prefix(test::zero_tail_image(), 12 * mib); }, true,
       "Restored 4 MiB of trimmed padding"},
      {"altered title", titled, false, "Restored the original cartridge header"},
      {"overdump with altered title", [&] { return test::concat(titled(), Bytes(4 * mib, 0xFF)); }, false,
       "Cut 4 MiB of overdump; Restored the original cartridge header"},
      // The copier header is found by the good header behind it; the size is not 512 past a KiB.
      {"copier header and an uneven trim",
       [&] { return test::concat(test::copier_header(), test::prefix(image, 12 * mib + 100)); }, false,
       "Removed a 512-byte copier header; Restored 4194204 bytes of trimmed padding"},
      // Here the header behind it is bad too; the size 512 past a KiB boundary gives the copier header away.
      {"copier header, trimmed padding and altered title",
       [&] { return test::concat(test::copier_header(), test::prefix(titled(), 12 * mib)); }, false,
       "Removed a 512-byte copier header; Restored 4 MiB of trimmed padding; Restored the original cartridge header"},
      // Looks like a copier header (bad header, 512 past a KiB), but only the file as it is matches.
      {"altered title, trimmed to 512 past a KiB", [&] { return test::prefix(titled(), 12 * mib + 512); }, false,
       "Restored 4193792 bytes of trimmed padding; Restored the original cartridge header"},
  };

  test::ScratchFolder folder;
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = c.file();
    test::write_bytes(folder / "dump.gba", file);
    // The pin must match the tail the case was cut from. The first 12 MiB of both images are
    // identical, so the fingerprint alone decides whether zeros or 0xFF are the right padding.
    const std::string& pinned = c.zero_tail ? test::zero_tail_sha1() : test::supported_sha1();

    const RomLoadResult result = load_rom(folder / "dump.gba", pinned);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.image.accepted);
    EXPECT_EQ(result.image.repairs, c.repairs);
    EXPECT_EQ(result.image.sha1, pinned);
    // raw_sha1 describes the file as it lies on disk, copier header and overdump included, while
    // sha1 above is that of the repaired image.
    EXPECT_EQ(result.image.raw_sha1, sha1_hex(file));
    EXPECT_TRUE(result.image.bytes == (c.zero_tail ? test::zero_tail_image() : image)) << "repaired bytes differ";
    EXPECT_EQ(result.image.title, "KESTRELGLENX");
  }
}

TEST(RomRepair, CandidatesTooShortToHoldAHeaderAreNotPadded) {
  // A 1 KiB target keeps this cheap: the first 191 bytes of the image padded with 0xFF are the
  // image, but such a short candidate cannot hold a whole header and is never tried.
  Bytes image = test::small_rom(1024, "SMALL", "SMLE", 0);
  // Bytes 191 to 1023 become 0xFF, so prefixes of 191 and of 192 bytes would both pad out to
  // exactly this image. Only the length limit can make their results differ. The hash has to be
  // taken after this fill.
  std::fill(image.begin() + 191, image.end(), 0xFF);
  const std::string sha1 = sha1_hex(image);

  // 1024 - 192 = 832 bytes are restored. The image carries its own title, not that of
  // expected_header, so the match also shows that padding is tried with the dump's header left in
  // place.
  const RepairResult from_192 = repair_dump(test::prefix(image, 192), sha1, 1024, expected_header);
  EXPECT_TRUE(from_192.matched);
  EXPECT_EQ(from_192.description, "Restored 832 bytes of trimmed padding");
  EXPECT_EQ(from_192.bytes, image);

  EXPECT_FALSE(repair_dump(test::prefix(image, 191), sha1, 1024, expected_header).matched);
  EXPECT_FALSE(repair_dump(Bytes{}, sha1, 1024, expected_header).matched);
  // Without a fingerprint there is nothing to match, so even the complete image is reported as
  // unmatched.
  EXPECT_FALSE(repair_dump(image, "", 1024, expected_header).matched);

  // An image that already has the right hash counts as matched, with an empty description because
  // nothing was done to it.
  const RepairResult unchanged = repair_dump(image, sha1, 1024, expected_header);
  EXPECT_TRUE(unchanged.matched);
  EXPECT_EQ(unchanged.description, "");
  EXPECT_EQ(unchanged.bytes, image);
}

TEST(RomLoad, CopierHeaderIsDroppedEvenWhenNothingMatches) {
  test::ScratchFolder folder;
  const Bytes file = test::concat(test::copier_header(), test::supported_image());
  test::write_bytes(folder / "dump.gba", file);

  // Pinned to another image: no repair matches, yet the copier header still goes, unrecorded.
  const RomLoadResult pinned = load_rom(folder / "dump.gba", test::zero_tail_sha1());
  ASSERT_TRUE(pinned.ok) << pinned.error;
  EXPECT_FALSE(pinned.image.accepted);
  EXPECT_EQ(pinned.image.repairs, "");
  // When no repair matches, sha1 remains the hash of the file as read. Here it therefore covers
  // the 512 bytes that are no longer in image.bytes, so it must not be taken for the hash of those
  // bytes.
  EXPECT_EQ(pinned.image.sha1, sha1_hex(file));
  EXPECT_TRUE(pinned.image.bytes == test::supported_image());

  // An unpinned build then accepts the result by its header.
  const RomLoadResult by_header = load_rom(folder / "dump.gba", unpinned);
  ASSERT_TRUE(by_header.ok) << by_header.error;
  EXPECT_TRUE(by_header.image.unpinned);
  // Dropping the 512 bytes leaves exactly 16 MiB under the supported header, which is what
  // acceptance without a fingerprint asks for.
  EXPECT_TRUE(by_header.image.accepted);
  EXPECT_EQ(by_header.image.repairs, "");
  EXPECT_EQ(by_header.image.sha1, by_header.image.raw_sha1);
}

TEST(RomLoad, UnpinnedBuildAcceptsOnlyK7qeRevisionZeroOfExactly16Mib) {
  struct Case {
    const char* what;
    std::function<Bytes()> file;
    bool accepted;
  };
  const auto& image = test::supported_image();
  const Case cases[] = {
      {"the supported cartridge", [&] { return image; }, true},
      {"revision 1",
       [&] {
         Bytes b = image;
         // set_version also recomputes the complement, so the file still loads and the revision
         // alone rules it out. The game code case below works the same way.
         test::set_version(b, 1);
         return b;
       },
       false},
      {"another game code",
       [&] {
         Bytes b = image;
         test::set_game_code(b, "K7QF");
         return b;
       },
       false},
      {"trimmed to 12 MiB (not repaired without a fingerprint)", [&] { return test::prefix(image, 12 * mib); }, false},
      {"overdumped by 1 KiB", [&] { return test::concat(image, Bytes(1024, 0)); }, false},
      // 512 past a KiB, but the header at 0 is good: no copier header to drop.
      {"overdumped by 512 bytes", [&] { return test::concat(image, Bytes(512, 0)); }, false},
  };
  test::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = c.file();
    test::write_bytes(folder / "dump.gba", file);
    const RomLoadResult result = load_rom(folder / "dump.gba", unpinned);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.image.unpinned);
    EXPECT_EQ(result.image.accepted, c.accepted);
    EXPECT_EQ(result.image.repairs, "");
    EXPECT_EQ(result.image.sha1, sha1_hex(file));
    // The size is unchanged even for the trimmed and overdumped files: without a fingerprint there
    // is no way to tell a right repair from a wrong one, so they stay as they are.
    EXPECT_EQ(result.image.bytes.size(), file.size());
  }
}

TEST(RomLoad, ImplausibleSizesAreRefusedBeforeReading) {
  struct Case {
    std::uintmax_t size;
    const char* error;  // empty: passes the size check
  };
  // The limits are inclusive. 192 is the smallest size that holds a whole header, and 33554944 is
  // 32 MiB plus the 512 bytes of a copier header; one byte below or above is refused with the size
  // error.
  const Case cases[] = {
      {0, "file size 0 is not a plausible GBA ROM"},
      {10, "file size 10 is not a plausible GBA ROM"},
      {191, "file size 191 is not a plausible GBA ROM"},
      {33554945, "file size 33554945 is not a plausible GBA ROM"},
      // Within the limits, but all zeros: the header check is what refuses them.
      {192, "not a valid GBA ROM (header check failed)"},
      {33554944, "not a valid GBA ROM (header check failed)"},
  };
  test::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto path = folder / "sized.gba";
    std::filesystem::remove(path);
    // Creates the empty file first, because resize_file only works on one that exists. The bytes
    // it adds read as zeros.
    test::write_bytes(path, {});
    std::filesystem::resize_file(path, c.size);  // sparse: huge files cost nothing
    const RomLoadResult result = load_rom(path, unpinned);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
  }

  // The smallest plausible file loads when its header is good.
  test::write_bytes(folder / "small.gba", test::small_rom(192, "TINY", "ATNE", 0));
  const RomLoadResult smallest = load_rom(folder / "small.gba", unpinned);
  EXPECT_TRUE(smallest.ok) << smallest.error;
  // Loaded but not accepted: 192 bytes under another game code meet neither the size nor the
  // header that acceptance needs.
  EXPECT_FALSE(smallest.image.accepted);
}

// Both paths fail before anything is read, so the fingerprint plays no part and the image must
// come back without bytes.
TEST(RomLoad, FilesThatCannotBeOpenedNameThePathAndWhy) {
  test::ScratchFolder folder;
  const struct {
    std::filesystem::path path;
    const char* why;
  } cases[] = {{folder / "absent.gba", "it does not exist"}, {folder.path(), "it is a folder, not a file"}};
  for (const auto& [path, why] : cases) {
    const RomLoadResult result = load_rom(path, test::supported_sha1());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "could not open " + path.string() + " (" + why + ")");
    EXPECT_TRUE(result.image.bytes.empty());
  }
}

TEST(RomLoad, HeaderFieldsStopAtTheFirstZeroAndOtherReleasesAreNamed) {
  struct Case {
    const char* title;
    const char* game_code;
    std::uint8_t version;
    const char* other_release;
  };
  // The titles and codes include short ones, which small_rom pads with zeros. The last row has the
  // supported code, so it must not be named as another release.
  const Case cases[] = {
      {"KESTRELGLENX", "K7QP", 0, "a European release"},
      {"KESTRELGLENX", "K7QJ", 1, "a Japanese release"},
      {"SHORT", "AB", 7, ""},
      {"KESTRELGLENX", "K7QE", 0, ""},
  };
  test::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game_code);
    test::write_bytes(folder / "rom.gba", test::small_rom(4096, c.title, c.game_code, c.version));
    const RomLoadResult result = load_rom(folder / "rom.gba", unpinned);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.image.title, c.title);
    // A code of "AB" is stored as four bytes with two zeros. The field must come back as two
    // characters, since a string that kept the zeros would have length 4 and compare unequal.
    EXPECT_EQ(result.image.game_code, c.game_code);
    EXPECT_EQ(result.image.version, c.version);
    EXPECT_EQ(result.image.other_release, c.other_release);
    // This holds for the K7QE row too: its header is the supported one, but 4096 bytes are not 16
    // MiB.
    EXPECT_FALSE(result.image.accepted);
  }
}

}  // namespace
}  // namespace quillmere
