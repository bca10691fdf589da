// GameSession's save states: saving to a slot or to a new one, loading with its undo, slot
// selection, the automatic state written when the game is left, the slot operations the States
// page offers, and the notices and status line that report them.
#include "session/game_session.h"

#include "core/machine_view.h"
#include "session/slot_rules.h"
#include "session/state_transfer.h"
#include "storage/battery_path.h"
#include "storage/config.h"
#include "storage/settings_registry.h"

#include <algorithm>
#include <cstdio>

namespace quillmere {
namespace {

constexpr int notice_ms = 2500;
constexpr int error_notice_ms = 4500;
// Fewer emulated frames than this since start: leaving writes no automatic state, so a game opened
// and closed at once does not replace a slot with its title screen.
constexpr long long auto_save_min_frames = 60;

std::string slot_name(int slot) { return "Slot " + std::to_string(slot); }

int clamp_slot(int slot) { return std::clamp(slot, 1, state_slot_count); }

}  // namespace

StateSlots* GameSession::slots() {
  if (!rom_chosen_) return nullptr;
  if (!slots_) {
    slots_ = std::make_unique<StateSlots>(states_folder(config_.data_dir(), rom_.sha1), rom_.sha1, battery_path());
    // A legacy automatic state became slot 1 and pushed the slots before the first free one up.
    const int stored = slot_setting_was_zero_ ? 0 : current_slot_;
    const int current = current_slot_after_migration(stored, slots_->migrated());
    if (current != current_slot_ || slot_setting_was_zero_) set_current_slot(current);
    slot_setting_was_zero_ = false;
  }
  return slots_.get();
}

void GameSession::set_current_slot(int slot) {
  current_slot_ = clamp_slot(slot);
  write_setting(config_, settings::current_slot, current_slot_);
}

void GameSession::set_status(std::string text, bool error) {
  status_ = std::move(text);
  status_error_ = error;
}

bool GameSession::save_to_slot(int slot) {
  slot = clamp_slot(slot);
  StateSlots* state_slots = slots();
  if (!state_slots || !game_) return false;
  const bool had_file = state_slots->slot_has_file(slot);
  std::string message;
  if (!state_slots->save_slot(slot, *game_, &message)) {
    host_.notify({"Could not save the state", message, NoticeKind::error, error_notice_ms, {}});
    set_status(message, true);
    return false;
  }
  const std::span<const std::uint16_t> picture = MachineView(*game_).screen().first(thumbnail_pixels);
  host_.notify({had_file ? slot_name(slot) + " overwritten" : "State saved to slot " + std::to_string(slot),
                {},
                NoticeKind::success,
                notice_ms,
                picture});
  set_status((had_file ? "Overwrote " : "Saved to ") + slot_name(slot) + ".", false);
  return true;
}

bool GameSession::save_to_new_slot() {
  StateSlots* state_slots = slots();
  if (!state_slots || !game_) return false;
  SlotFiles has_file{};
  for (int slot = 1; slot <= state_slot_count; ++slot) has_file[std::size_t(slot)] = state_slots->slot_has_file(slot);
  const int slot = choose_new_slot(current_slot_, has_file);
  if (slot < 0) {
    const std::string detail = "All 10 slots are full. Delete one in the States tab, or save over the current slot.";
    host_.notify({"No empty slot", detail, NoticeKind::error, error_notice_ms, {}});
    set_status(detail, true);
    return false;
  }
  set_current_slot(slot);
  return save_to_slot(slot);
}

bool GameSession::quick_save() {
  if (read_choice<settings::QuickSaveTarget>(config_, settings::quick_save) == settings::QuickSaveTarget::new_slot)
    return save_to_new_slot();
  return save_to_slot(current_slot_);
}

GameSession::StateLoad GameSession::load_quietly(int slot) {
  slot = clamp_slot(slot);
  StateSlots* state_slots = slots();
  if (!state_slots) return {false, true, {}};
  std::string message;
  if (achievements_ && !achievements_->can_load_state(message)) return {false, true, message};
  const SlotInfo& info = state_slots->slot_info(slot);
  if (!info.exists) return {false, true, "Slot " + std::to_string(slot) + " is empty."};
  if (!info.error.empty()) return {false, true, info.error};
  const std::vector<std::uint16_t> thumbnail = info.thumbnail;

  // Without a game the slot loads into a fresh one, which is dropped again when the load fails.
  std::unique_ptr<Machine> fresh;
  if (!game_) {
    std::string bios_message;
    fresh = create_machine(true, bios_message);
    if (fresh && !bios_message.empty()) host_.report("BIOS file not used", bios_message);
  }
  Machine* target = fresh ? fresh.get() : game_.get();
  if (!target) return {false, false, "Could not start the game."};
  if (!state_slots->load_slot(slot, *target, &message)) return {false, false, message};
  if (fresh) adopt_game(std::move(fresh));

  host_.show_game();
  // The history, the queued sound, the blended picture and the rumble of the old position belong to
  // another moment of the game.
  game_moved();
  if (achievements_) achievements_->state_loaded();
  host_.notify({"State loaded from slot " + std::to_string(slot), {}, NoticeKind::success, notice_ms, thumbnail});
  set_status("Loaded " + slot_name(slot) + ".", false);
  return {true, false, {}};
}

bool GameSession::load_slot(int slot) {
  const StateLoad load = load_quietly(slot);
  if (load.ok || load.message.empty()) return load.ok;
  // A refusal before anything was read is the notice's title; a failed load explains itself below it.
  if (load.refused) host_.notify({load.message, {}, NoticeKind::error, error_notice_ms, {}});
  else host_.notify({"Could not load the state", load.message, NoticeKind::error, error_notice_ms, {}});
  set_status(load.message, true);
  return false;
}

bool GameSession::can_undo_load() { return slots_ && slots_->has_undo() && game_ && !hardcore_active(); }

bool GameSession::undo_load() {
  if (!can_undo_load()) return false;
  std::string message;
  if (!slots_->undo_load(*game_, &message)) {
    set_status(message, true);
    return false;
  }
  game_moved();
  if (achievements_) achievements_->state_loaded();
  set_status("Went back to before the last load.", false);
  return true;
}

bool GameSession::rename_slot(int slot, const std::string& label) {
  StateSlots* state_slots = slots();
  if (!state_slots) return false;
  std::string message;
  if (state_slots->rename_slot(slot, label, &message)) return true;
  if (!message.empty()) set_status(message, true);
  return false;
}

bool GameSession::delete_slot(int slot) {
  slot = clamp_slot(slot);
  StateSlots* state_slots = slots();
  if (!state_slots) return false;
  std::string message;
  const bool ok = state_slots->delete_slot(slot, &message);
  set_status(ok ? slot_name(slot) + " moved to the Trash." : message, !ok);
  return ok;
}

bool GameSession::export_slot(int slot, const std::filesystem::path& destination) {
  slot = clamp_slot(slot);
  StateSlots* state_slots = slots();
  if (!state_slots) return false;
  const StatusLine line = export_state_to(*state_slots, slot, destination);
  set_status(line.text, line.error);
  return !line.error;
}

bool GameSession::import_slot(int slot, const std::filesystem::path& source) {
  slot = clamp_slot(slot);
  StateSlots* state_slots = slots();
  if (!state_slots) return false;
  // The snapshot is tried on the game, or, behind the launcher, on a machine made as the game's is.
  std::unique_ptr<Machine> scratch;
  std::string ignored;
  if (!game_) scratch = create_machine(false, ignored);
  const StatusLine line = import_state_from(*state_slots, slot, source, game_ ? *game_ : *scratch);
  set_status(line.text, line.error);
  return !line.error;
}

void GameSession::auto_save_state() {
  // A paused game was saved when it was left for the launcher.
  if (!game_ || paused_ || emulated_frames_ < auto_save_min_frames) return;
  StateSlots* state_slots = slots();
  if (!state_slots) return;
  // It never replaces a state the player saved.
  SlotContents contents{};
  for (int slot = 1; slot <= state_slot_count; ++slot) {
    const SlotInfo& info = state_slots->slot_info(slot);
    contents[std::size_t(slot)] = {state_slots->slot_has_file(slot), info.exists && info.automatic, info.saved_at};
  }
  const int slot = automatic_state_slot(current_slot_, contents);
  std::string message = "every slot holds a state saved by the player, and none was replaced";
  if (slot < 0 || !state_slots->save_automatic_slot(slot, *game_, &message))
    std::fprintf(stderr, "quillmere: auto save failed: %s\n", message.c_str());
}

void GameSession::change_slot(int delta) {
  StateSlots* state_slots = slots();
  if (!state_slots) return;
  set_current_slot(wrap_slot(current_slot_, delta));
  const SlotInfo& info = state_slots->slot_info(current_slot_);
  host_.notify({slot_notice_text(current_slot_, state_slots->slot_has_file(current_slot_)),
                {},
                NoticeKind::info,
                notice_ms,
                info.usable() ? std::span<const std::uint16_t>(info.thumbnail) : std::span<const std::uint16_t>()});
}

}  // namespace quillmere
