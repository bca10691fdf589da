// The ten slots of one ROM: saving with backups and thumbnails, loading with its undo and the battery
// backup, rename, delete to the Trash, export, import and the move of a legacy automatic state.
#include "storage/state_slots.h"

#include "base/file_io.h"
#include "bounded_run.h"
#include "core/snapshot/snapshot.h"
#include "storage/battery_transfer.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Drives StateSlots against real files in a fresh folder and checks both the messages it returns
// and what is left on disk. A test usually marks one byte of machine memory, saves or loads, and
// reads the byte back to see which state is in place. Files for the refusal and migration cases
// are written directly into the slot folder, and a StateSlots made afterwards then has to cope
// with them. The two hashes stand for the ROM being played and for a different one.
const std::string sha = "0123456789abcdef0123456789abcdef01234567";
const std::string other_sha = "fedcba9876543210fedcba9876543210fedcba98";

class Slots : public ::testing::Test {
 protected:
  // The Trash is looked up under XDG_DATA_HOME, so this must be set before anything is deleted or
  // migrated; otherwise the files would land in the user's own Trash. The states folder is
  // deliberately not created here, so a first save has to manage without it.
  void SetUp() override {
    folder = test::fresh_folder();
    setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    states = folder / "states" / sha;
    battery = folder / "saves" / (sha + ".sav");
    std::filesystem::create_directories(battery.parent_path());
    machine = test::idle_machine();
  }
  // Each call gives a new object over the same folder, which acts like a restart of the program:
  // the slots are found again from disk and a legacy automatic state is migrated.
  StateSlots make() { return StateSlots(states, sha, battery); }
  // Marks the machine so that a load can be seen.
  void mark(std::uint8_t value) { machine->ewram[0] = value; }
  std::filesystem::path trash_files() const { return folder / "xdg" / "Trash" / "files"; }

  std::filesystem::path folder, states, battery;
  std::unique_ptr<Machine> machine;
};

TEST_F(Slots, SaveKeepsTheLabelBacksUpAndWritesTheThumbnail) {
  StateSlots slots = make();
  EXPECT_FALSE(slots.slot_info(3).exists);
  EXPECT_EQ(slots.latest_slot(), -1);

  mark(1);
  ASSERT_TRUE(slots.save_slot(3, *machine, nullptr, "Cave"));
  const Bytes first = *read_file(states / "slot-3.qmst");
  EXPECT_TRUE(std::filesystem::exists(states / "slot-3.png"));
  // The first save replaces nothing, so there is no earlier file to keep as a backup.
  EXPECT_FALSE(std::filesystem::exists(states / "slot-3.bak"));
  EXPECT_EQ(slots.slot_info(3).label, "Cave");
  EXPECT_EQ(slots.slot_info(3).play_frames, machine->frame_count);
  EXPECT_EQ(slots.slot_info(3).thumbnail.size(), thumbnail_pixels);

  mark(2);
  ASSERT_TRUE(slots.save_slot(3, *machine, nullptr));
  EXPECT_EQ(slots.slot_info(3).label, "Cave") << "an empty label keeps the slot's own";
  // The backup is the replaced file byte for byte, not a copy of the new one.
  EXPECT_EQ(read_file(states / "slot-3.bak"), first);
  EXPECT_EQ(slots.latest_slot(), 3);
  EXPECT_EQ(slots.slot_info(0).slot, 1) << "slot numbers are clamped";
  EXPECT_EQ(slots.slot_info(11).slot, 10);
}

// The undo is one step deep and used up by success. Memory goes 3, then 1 after the first load,
// then 2 after the second; undo brings back 1, and the 3 from before the first load is no longer
// reachable.
TEST_F(Slots, LoadTwiceUndoOnce) {
  StateSlots slots = make();
  mark(1);
  ASSERT_TRUE(slots.save_slot(1, *machine, nullptr));
  mark(2);
  ASSERT_TRUE(slots.save_slot(2, *machine, nullptr));
  mark(3);

  std::string message;
  EXPECT_FALSE(slots.undo_load(*machine, &message));
  EXPECT_EQ(message, "There is nothing to undo.");
  ASSERT_TRUE(slots.load_slot(1, *machine, &message)) << message;
  EXPECT_EQ(machine->ewram[0], 1);
  ASSERT_TRUE(slots.load_slot(2, *machine, &message)) << message;
  EXPECT_EQ(machine->ewram[0], 2);
  ASSERT_TRUE(slots.undo_load(*machine, &message));
  EXPECT_EQ(machine->ewram[0], 1) << "back to before the second load";
  EXPECT_FALSE(slots.undo_load(*machine, &message));
  EXPECT_EQ(message, "There is nothing to undo.");
}

TEST_F(Slots, LoadRefusals) {
  StateSlots slots = make();
  ASSERT_TRUE(slots.save_slot(1, *machine, nullptr));
  const Bytes good = *read_file(states / "slot-1.qmst");

  // Another dump of the game: listed as such and refused.
  std::vector<std::uint16_t> picture(thumbnail_pixels);
  // The ten-byte snapshot could not be loaded either, but the ROM mismatch is the reason that gets
  // reported.
  ASSERT_TRUE(write_file_atomic(states / "slot-2.qmst", build_state_file(other_sha, 5, 5, "", picture, Bytes(10))));
  // Snapshot cut short: listed normally, refused on load.
  ASSERT_TRUE(write_file_atomic(states / "slot-3.qmst", Bytes(good.begin(), good.end() - 50)));
  // Header damage: unusable in the list.
  ASSERT_TRUE(write_file_atomic(states / "slot-4.qmst", Bytes(good.begin(), good.begin() + 30)));
  // A new object reads the folder as it now stands, instead of relying on the first one to notice
  // files written behind its back.
  StateSlots fresh = make();
  EXPECT_EQ(fresh.slot_info(2).error, "Made with a different ROM.");
  // Listing does not need the snapshot, so a cut at the end of the file goes unnoticed until the
  // load.
  EXPECT_TRUE(fresh.slot_info(3).usable());
  EXPECT_EQ(fresh.slot_info(4).error, "The save state file is damaged.");

  // Each refused load must leave this value in memory, which shows that a state is checked before
  // the machine is changed.
  mark(9);
  struct Case {
    int slot;
    std::string message;
  };
  for (const Case& c :
       {Case{2, "That save state was made with a different ROM."}, Case{3, "The save state file is damaged."},
        Case{4, "The save state file is damaged."}, Case{5, "Slot 5 is empty."}}) {
    std::string message;
    EXPECT_FALSE(fresh.load_slot(c.slot, *machine, &message));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(machine->ewram[0], 9);
  }
  // A refused load must not store an undo step, or undo would be offered when nothing had changed.
  EXPECT_FALSE(fresh.has_undo());
}

TEST_F(Slots, LoadBacksUpTheBatteryOnlyWhenItChanged) {
  StateSlots slots = make();
  ASSERT_TRUE(slots.save_slot(1, *machine, nullptr));
  const auto backups = [&] { return list_backups(battery.parent_path() / "backups", sha).size(); };
  ASSERT_TRUE(slots.load_slot(1, *machine, nullptr));
  EXPECT_EQ(backups(), 0u) << "no battery file, nothing to back up";

  ASSERT_TRUE(write_file_atomic(battery, Bytes(8192, 1)));
  ASSERT_TRUE(slots.load_slot(1, *machine, nullptr));
  EXPECT_EQ(backups(), 1u);
  ASSERT_TRUE(slots.load_slot(1, *machine, nullptr));
  EXPECT_EQ(backups(), 1u) << "the newest backup already equals the battery file";
  // Same size, different content: the comparison with the newest backup has to look at the bytes.
  // The second backup must also stand beside the first rather than replace it.
  ASSERT_TRUE(write_file_atomic(battery, Bytes(8192, 2)));
  ASSERT_TRUE(slots.load_slot(1, *machine, nullptr));
  EXPECT_EQ(backups(), 2u);
}

TEST_F(Slots, RenameKeepsEverythingButTheLabel) {
  StateSlots slots = make();
  ASSERT_TRUE(slots.save_slot(1, *machine, nullptr, "old"));
  // A copy, not a reference, so that the rename cannot alter the values it is compared with.
  const SlotInfo before = slots.slot_info(1);
  ASSERT_TRUE(slots.rename_slot(1, std::string(250, 'n'), nullptr));
  const SlotInfo& after = slots.slot_info(1);
  EXPECT_EQ(after.label, std::string(200, 'n'));
  EXPECT_EQ(after.saved_at, before.saved_at);
  EXPECT_EQ(after.thumbnail, before.thumbnail);
  // A rename rewrites the slot's file without counting as a save, so no backup appears and an
  // existing one would not be pushed out by a mere label change.
  EXPECT_FALSE(std::filesystem::exists(states / "slot-1.bak"));
  mark(7);
  ASSERT_TRUE(slots.load_slot(1, *machine, nullptr)) << "the snapshot came along";

  // The text is set beforehand so that an untouched message can be told from one that was cleared.
  std::string message = "untouched";
  EXPECT_FALSE(slots.rename_slot(2, "x", &message));
  EXPECT_EQ(message, "untouched") << "an empty slot fails without a message";
}

TEST_F(Slots, DeleteMovesAllThreeFilesToTheTrash) {
  StateSlots slots = make();
  ASSERT_TRUE(slots.save_slot(4, *machine, nullptr));
  // The second save is what creates slot-4.bak; after only one, there would be just two files to
  // move.
  ASSERT_TRUE(slots.save_slot(4, *machine, nullptr));
  ASSERT_TRUE(slots.slot_info(4).exists);
  ASSERT_TRUE(slots.delete_slot(4, nullptr));
  for (const char* name : {"slot-4.qmst", "slot-4.png", "slot-4.bak"}) {
    EXPECT_FALSE(std::filesystem::exists(states / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(trash_files() / name)) << name;
  }
  EXPECT_FALSE(slots.slot_info(4).exists);
}

TEST_F(Slots, ExportAndImport) {
  StateSlots slots = make();
  std::string message;
  EXPECT_FALSE(slots.export_slot(1, folder / "out.qmst", &message));
  EXPECT_EQ(message, "Slot 1 is empty.");
  ASSERT_TRUE(slots.save_slot(1, *machine, nullptr, "shared"));
  ASSERT_TRUE(slots.export_slot(1, folder / "out", nullptr));
  ASSERT_TRUE(slots.export_slot(1, folder / "loud.QMST", nullptr));
  EXPECT_TRUE(std::filesystem::exists(folder / "out.qmst"));
  EXPECT_TRUE(std::filesystem::exists(folder / "loud.QMST.qmst")) << "the extension is compared exactly";
  EXPECT_EQ(read_file(folder / "out.qmst"), read_file(states / "slot-1.qmst"));

  ASSERT_TRUE(slots.save_slot(6, *machine, nullptr, "replaced"));
  const Bytes replaced = *read_file(states / "slot-6.qmst");
  ASSERT_TRUE(slots.import_slot(6, folder / "out.qmst", *machine, &message)) << message;
  EXPECT_EQ(slots.slot_info(6).label, "shared");
  // An import over a used slot backs up the old file just as a save does.
  EXPECT_EQ(read_file(states / "slot-6.bak"), replaced);
  EXPECT_TRUE(std::filesystem::exists(states / "slot-6.png"));

  EXPECT_FALSE(slots.import_slot(7, folder / "missing.qmst", *machine, &message));
  EXPECT_EQ(message, "Could not read " + (folder / "missing.qmst").string());
  std::vector<std::uint16_t> picture(thumbnail_pixels);
  // The file is well formed and differs in its ROM hash, so the refusal comes from the hash
  // comparison and not from damage.
  ASSERT_TRUE(write_file_atomic(folder / "foreign.qmst", build_state_file(other_sha, 1, 1, "", picture, Bytes(4))));
  EXPECT_FALSE(slots.import_slot(6, folder / "foreign.qmst", *machine, &message));
  EXPECT_EQ(message, "That save state was made with a different ROM.");
  EXPECT_EQ(slots.slot_info(6).label, "shared") << "a refused import leaves the slot alone";
}

// Files that hold together as state files of this ROM but carry a snapshot no load would take are
// refused on import with the load's own message, and the slot keeps what it had.
TEST_F(Slots, AnImportIsTriedBeforeItIsTaken) {
  StateSlots slots = make();
  ASSERT_TRUE(slots.save_slot(2, *machine, nullptr, "kept"));
  const Bytes good = machine->save_snapshot();
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    // Works on a copy, so each case differs from the good snapshot in one byte only. Both ^ 0xFF
    // and + 1 (which wraps from 255 to 0) are sure to give another value.
    Bytes snapshot = good;
    snapshot[at] = value;
    return snapshot;
  };
  Bytes longer = good;
  longer.push_back(0);
  struct Case {
    const char* name;
    Bytes snapshot;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, snapshot_truncated},
      {"magic only", Bytes(good.begin(), good.begin() + 8), snapshot_other_version},
      {"another program's", changed(0, std::uint8_t(good[0] ^ 0xFF)), snapshot_not_ours},
      {"another version", changed(8, std::uint8_t(good[8] + 1)), snapshot_other_version},
      {"another build", changed(12, std::uint8_t(good[12] + 1)), snapshot_other_build},
      {"cut short", Bytes(good.begin(), good.end() - 100), snapshot_truncated},
      {"longer", longer, snapshot_extra_data},
  };
  const std::vector<std::uint16_t> picture(thumbnail_pixels);
  // Compared as whole files after each refusal, since a label check alone would miss a replaced
  // snapshot.
  const Bytes kept = *read_file(states / "slot-2.qmst");
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file_atomic(folder / "made.qmst", build_state_file(sha, 1, 1, "", picture, c.snapshot)));
    std::string message;
    EXPECT_FALSE(slots.import_slot(2, folder / "made.qmst", *machine, &message)) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(read_file(states / "slot-2.qmst"), kept) << c.name;
  }
  // The same wrapping with the unchanged snapshot is accepted, which proves that the refusals
  // above came from the snapshots and not from the header or the blank thumbnail.
  ASSERT_TRUE(write_file_atomic(folder / "made.qmst", build_state_file(sha, 1, 1, "", picture, good)));
  std::string message;
  EXPECT_TRUE(slots.import_slot(2, folder / "made.qmst", *machine, &message)) << message;
}

// The format ignores what follows the snapshot. An import keeps only the state's own bytes, and
// neither the import nor the slot list reads a long tail (1 GiB here, sparse on disk).
TEST_F(Slots, TrailingBytesAreNeitherReadNorKept) {
  StateSlots slots = make();
  ASSERT_TRUE(slots.save_slot(1, *machine, nullptr, "tailed"));
  const Bytes state = *read_file(states / "slot-1.qmst");
  // One file is for the import and the other sits in the slot folder, so that the listing meets a
  // long tail too.
  for (const auto& tailed : {folder / "tailed.qmst", states / "slot-2.qmst"}) {
    ASSERT_TRUE(write_file_atomic(tailed, state));
    std::filesystem::resize_file(tailed, std::uint64_t(1) << 30);
  }
  // The object is made inside the check so that reading the slot list also happens under the
  // limit. Slot 3 must end up equal to the state without its tail.
  const auto check = [&] {
    StateSlots fresh = make();
    std::string message;
    return fresh.slot_info(2).usable() && fresh.slot_info(2).label == "tailed" &&
           fresh.import_slot(3, folder / "tailed.qmst", *machine, &message) &&
           read_file(states / "slot-3.qmst") == state;
  };
  // 512 << 20 is 536870912, half the 1 GiB length of each file, so holding a whole file would not
  // fit.
  EXPECT_EQ(test::run_bounded(check, rlim_t(512) << 20), 0);
}

TEST_F(Slots, WriteFailureSaysWhereAndKeepsTheOldFile) {
  StateSlots slots = make();
  ASSERT_TRUE(slots.save_slot(2, *machine, nullptr));
  const Bytes before = *read_file(states / "slot-2.qmst");
  std::string message;
  mark(5);
  {
    // The limit applies to the whole process, so the block ends it before the results are
    // examined.
    const test::FailingWrites full_disk;
    EXPECT_FALSE(slots.save_slot(2, *machine, &message));
  }
  // The message names the slot's own file, whatever temporary file the write may have gone
  // through.
  EXPECT_EQ(message, "Could not write " + (states / "slot-2.qmst").string());
  EXPECT_EQ(read_file(states / "slot-2.qmst"), before);
}

TEST_F(Slots, LegacyAutoStateBecomesSlotOne) {
  std::filesystem::create_directories(states);
  // Each file holds its own former name, so its content later tells where it came from. None of
  // them is a real state: the migration moves files without parsing them.
  const auto put = [&](const std::string& name) { test::write_text(states / name, name); };
  for (const char* name :
       {"auto.qmst", "auto.png", "slot-1.qmst", "slot-1.png", "slot-1.bak", "slot-2.qmst", "slot-3.bak"})
    put(name);
  StateSlots slots = make();
  // Counts the numbered slots that moved up, 1 to 2 and 2 to 3, and not the automatic state
  // itself. Slot 3 had only a backup, so it counts as free and the shift ends there.
  EXPECT_EQ(slots.migrated(), 2);
  EXPECT_EQ(test::read_text(states / "slot-1.qmst"), "auto.qmst");
  EXPECT_EQ(test::read_text(states / "slot-1.png"), "auto.png");
  EXPECT_FALSE(std::filesystem::exists(states / "slot-1.bak")) << "auto had no backup";
  EXPECT_EQ(test::read_text(states / "slot-2.qmst"), "slot-1.qmst");
  EXPECT_EQ(test::read_text(states / "slot-2.bak"), "slot-1.bak");
  EXPECT_EQ(test::read_text(states / "slot-3.qmst"), "slot-2.qmst");
  // Slot 2 had no backup to bring along, and the stray one must not pass for a backup of the state
  // that moved in.
  EXPECT_FALSE(std::filesystem::exists(states / "slot-3.bak"));
  EXPECT_EQ(test::read_text(trash_files() / "slot-3.bak"), "slot-3.bak") << "orphans go to the Trash";
  EXPECT_FALSE(std::filesystem::exists(states / "auto.qmst"));

  StateSlots again = make();
  EXPECT_EQ(again.migrated(), 0) << "the migration runs once";
}

TEST_F(Slots, LegacyAutoStateWithAllSlotsTaken) {
  std::filesystem::create_directories(states);
  test::write_text(states / "auto.qmst", "auto");
  for (int slot = 1; slot <= 10; ++slot)
    test::write_text(states / ("slot-" + std::to_string(slot) + ".qmst"), std::to_string(slot));
  StateSlots slots = make();
  // With no free slot, 1 to 9 move up by one and the old slot 10 goes to the Trash instead of
  // being lost.
  EXPECT_EQ(slots.migrated(), 9);
  EXPECT_EQ(test::read_text(states / "slot-1.qmst"), "auto");
  EXPECT_EQ(test::read_text(states / "slot-10.qmst"), "9");
  EXPECT_EQ(test::read_text(trash_files() / "slot-10.qmst"), "10");
}

}  // namespace
}  // namespace quillmere
