// The save-state slots' small decisions as pure functions: which slot "save to a new slot" takes,
// where the automatic state goes, slot selection with its notice, the thumbnail as a notice's
// picture, what start-up says about a slot that cannot be used, and where the current slot goes when
// a legacy automatic state moved in.
#pragma once

#include "storage/state_slots.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

// Which of slots 1 to 10 have a file (usable or not); index 0 is unused.
using SlotFiles = std::array<bool, state_slot_count + 1>;

// The first slot without a file, looking from the one after `current` and wrapping around, so the
// current slot itself is tried last; -1 when all ten have a file.
int choose_new_slot(int current, const SlotFiles& has_file);

// What a slot holds, for the automatic save when the game is left.
struct SlotContent {
  bool has_file = false;
  bool automatic = false;      // an automatic state (a slot with a file but no mark is the player's)
  std::uint64_t saved_at = 0;  // of an automatic state
};
using SlotContents = std::array<SlotContent, state_slot_count + 1>;

// Where the automatic state goes: the current slot when it is empty or holds an automatic state;
// otherwise the first empty slot, else the oldest automatic state; -1 when every slot holds a state
// the player saved, none of which it may replace.
int automatic_state_slot(int current, const SlotContents& slots);

// Slot selection: `current` moved by `delta`, wrapping from 10 to 1 and from 1 to 10.
int wrap_slot(int current, int delta);

// "Save state slot: 3", with " (empty)" when the slot has no file.
std::string slot_notice_text(int slot, bool has_file);

// 240 x 160 RGBA (alpha 255) from the thumbnail's GBA colours.
std::vector<std::uint8_t> thumbnail_rgba(std::span<const std::uint16_t> thumbnail);

// "<label>: <reason>" for a slot that exists but cannot be loaded ("Slot N" stands in for a missing
// label); empty for a usable or empty slot.
std::string unusable_slot_text(const SlotInfo& info);

// The current slot after the legacy automatic state became slot 1 and `migrated` slots moved up:
// a stored 0 (that automatic state) reads as 1; a slot that moved is followed.
int current_slot_after_migration(int stored, int migrated);

}  // namespace quillmere
