/*
 * Decides which slot a save goes to and how slots are stepped through, named and drawn, working
 * only from the arguments. Slot numbers run from 1, so the arrays are indexed by slot directly,
 * and -1 reports that no slot qualifies.
 */
#include "session/slot_rules.h"

#include "storage/state_file.h"

namespace quillmere {

int choose_new_slot(int current, const SlotFiles& has_file) {
  for (int step = 1; step <= state_slot_count; ++step) {
    const int slot = wrap_slot(current, step);
    if (!has_file[std::size_t(slot)]) return slot;
  }
  return -1;
}

int automatic_state_slot(int current, const SlotContents& slots) {
  const auto replaceable = [&](int slot) {
    const SlotContent& content = slots[std::size_t(slot)];
    return !content.has_file || content.automatic;
  };
  if (current >= 1 && current <= state_slot_count && replaceable(current)) return current;
  int oldest_automatic = -1;
  for (int slot = 1; slot <= state_slot_count; ++slot) {
    const SlotContent& content = slots[std::size_t(slot)];
    // Returning here lets an empty slot win even over an automatic state found at a lower number.
    if (!content.has_file) return slot;
    // The strict comparison keeps the lower slot when two times are equal.
    if (content.automatic && (oldest_automatic < 0 || content.saved_at < slots[std::size_t(oldest_automatic)].saved_at))
      oldest_automatic = slot;
  }
  return oldest_automatic;
}

int wrap_slot(int current, int delta) {
  // The remainder takes the sign of its left side: from slot 1 with delta -1 it is -1, which
  // becomes 9 and then slot 10.
  const int moved = (current - 1 + delta) % state_slot_count;
  return (moved < 0 ? moved + state_slot_count : moved) + 1;
}

std::string slot_notice_text(int slot, bool has_file) {
  return "Save state slot: " + std::to_string(slot) + (has_file ? "" : " (empty)");
}

std::vector<std::uint8_t> thumbnail_rgba(std::span<const std::uint16_t> thumbnail) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(thumbnail.size() * 4);
  for (const std::uint16_t pixel : thumbnail) {
    rgba.push_back(expand_channel(pixel & 31u));
    rgba.push_back(expand_channel((pixel >> 5) & 31u));
    rgba.push_back(expand_channel((pixel >> 10) & 31u));
    rgba.push_back(255);
  }
  return rgba;
}

std::string unusable_slot_text(const SlotInfo& info) {
  if (!info.exists || info.error.empty()) return {};
  const std::string name = info.label.empty() ? "Slot " + std::to_string(info.slot) : info.label;
  return name + ": " + info.error;
}

int current_slot_after_migration(int stored, int migrated) {
  if (stored < 1 || stored > state_slot_count) return 1;
  // With 3 slots migrated, a stored 2 becomes 3, while a stored 4 stays 4.
  if (migrated > 0 && stored <= migrated) return stored + 1;
  return stored;
}

}  // namespace quillmere
