// The save-state slots' pure decisions: the slot "save to a new slot" takes, selection wrapping and
// its notice, thumbnails as notice pictures, the start-up text for an unusable slot and the current
// slot after a legacy automatic state moved in.
#include "session/slot_rules.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

SlotFiles files_except(std::initializer_list<int> free_slots) {
  SlotFiles files{};
  for (int slot = 1; slot <= state_slot_count; ++slot) files[std::size_t(slot)] = true;
  for (int slot : free_slots) files[std::size_t(slot)] = false;
  return files;
}

TEST(NewSlot, LooksAfterTheCurrentSlotFirstAndTriesItLast) {
  struct Case {
    int current;
    SlotFiles files;
    int chosen;
  };
  const Case cases[] = {
      {4, files_except({3, 4, 7}), 7},  // 5 onward first
      {4, files_except({3, 4}), 3},     // wraps past 10 to 1, 2, 3
      {4, files_except({4}), 4},        // the current slot is tried last
      {10, files_except({1, 9}), 1},    // after 10 comes 1
      {1, files_except({}), -1},        // all ten have a file
  };
  for (const Case& c : cases) EXPECT_EQ(choose_new_slot(c.current, c.files), c.chosen) << c.current;
}

// "h": a state the player saved, "a<time>": an automatic state saved then, "-": empty; slots 1 to 10.
SlotContents contents(std::initializer_list<const char*> slots) {
  SlotContents out{};
  int slot = 1;
  for (const char* text : slots) {
    SlotContent& content = out[std::size_t(slot++)];
    content.has_file = text[0] != '-';
    content.automatic = text[0] == 'a';
    if (content.automatic) content.saved_at = std::stoull(text + 1);
  }
  return out;
}

TEST(AutomaticStateSlot, NeverReplacesAStateThePlayerSaved) {
  struct Case {
    const char* name;
    int current;
    SlotContents slots;
    int chosen;
  };
  const Case cases[] = {
      {"the current slot is empty", 4, contents({"h", "-", "-", "-", "-", "-", "-", "-", "-", "-"}), 4},
      {"the current slot holds the automatic state", 4, contents({"-", "-", "-", "a5", "-", "-", "-", "-", "-", "-"}),
       4},
      {"the player's slot: the first empty one", 4, contents({"h", "a1", "-", "h", "-", "-", "-", "-", "-", "-"}), 3},
      {"empty before an older automatic state", 1, contents({"h", "h", "h", "h", "h", "h", "h", "h", "a1", "-"}), 10},
      {"no empty slot: the oldest automatic state", 1, contents({"h", "a9", "h", "a3", "h", "a7", "h", "h", "h", "h"}),
       4},
      {"only the player's states: none", 1, contents({"h", "h", "h", "h", "h", "h", "h", "h", "h", "h"}), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(automatic_state_slot(c.current, c.slots), c.chosen) << c.name;
}

TEST(SlotSelection, WrapsBothWays) {
  EXPECT_EQ(wrap_slot(10, +1), 1);
  EXPECT_EQ(wrap_slot(1, -1), 10);
  EXPECT_EQ(wrap_slot(5, +1), 6);
  EXPECT_EQ(wrap_slot(5, -1), 4);
  EXPECT_EQ(slot_notice_text(3, true), "Save state slot: 3");
  EXPECT_EQ(slot_notice_text(10, false), "Save state slot: 10 (empty)");
}

TEST(Thumbnail, WidensEachChannelWithFullAlpha) {
  const std::vector<std::uint16_t> pixels = {0x7FFF, 0x001F, 0x03E0 | 0x0001, 0x4000};
  const std::vector<std::uint8_t> rgba = thumbnail_rgba(pixels);
  const std::vector<std::uint8_t> expected = {255, 255, 255, 255, 255, 0, 0, 255, 8, 255, 0, 255, 0, 0, 132, 255};
  EXPECT_EQ(rgba, expected);
}

TEST(UnusableSlot, NamesTheSlotAndItsReason) {
  SlotInfo labelled{4, true, "Made with a different ROM.", 0, 0, "Cave", {}};
  SlotInfo unlabelled{7, true, "The save state file is damaged.", 0, 0, "", {}};
  SlotInfo usable{2, true, "", 5, 5, "Town", {}};
  SlotInfo empty{3, false, "", 0, 0, "", {}};
  EXPECT_EQ(unusable_slot_text(labelled), "Cave: Made with a different ROM.");
  EXPECT_EQ(unusable_slot_text(unlabelled), "Slot 7: The save state file is damaged.");
  EXPECT_EQ(unusable_slot_text(usable), "");
  EXPECT_EQ(unusable_slot_text(empty), "");
}

TEST(Migration, TheCurrentSlotFollowsTheSlotsThatMovedUp) {
  struct Case {
    int stored, migrated, current;
  };
  const Case cases[] = {
      {1, 2, 2},  {2, 2, 3},  // slots 1 and 2 moved up by one
      {3, 2, 3},              // slot 3 stayed
      {0, 2, 1},              // the legacy automatic state is slot 1 now
      {0, 0, 1},  {5, 0, 5},  // nothing moved
      {42, 0, 1},             // out of range
  };
  for (const Case& c : cases)
    EXPECT_EQ(current_slot_after_migration(c.stored, c.migrated), c.current) << c.stored << " " << c.migrated;
}

}  // namespace
}  // namespace quillmere
