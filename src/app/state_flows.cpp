// App's save-state actions: saving to a slot or to a new one, loading with its undo, the slot
// selection hotkeys, the automatic state written when the game is left, the slot operations the
// States page offers, and the notices and status line that report them.
#include "app/app.h"

#include "app/slot_rules.h"
#include "core/machine_view.h"
#include "storage/battery_path.h"
#include "storage/settings_registry.h"
#include "ui/state_transfer.h"
#include "ui/toasts.h"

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

// The picture is used only when it has exactly thumbnail_pixels entries; any other size, the empty
// default included, gives a notice of text alone.
void post_notice(const std::string& title, const std::string& detail, ToastKind kind,
                 std::span<const std::uint16_t> thumbnail = {}) {
    const int ms = kind == ToastKind::error ? error_notice_ms : notice_ms;
    if (thumbnail.size() != thumbnail_pixels) {
        post_toast(title, detail, nullptr, 0, 0, ms, kind);
        return;
    }
    const std::vector<std::uint8_t> rgba = thumbnail_rgba(thumbnail);
    post_toast(title, detail, rgba.data(), thumbnail_width, thumbnail_height, ms, kind);
}

// Forces a number into 1..state_slot_count, so 0 becomes 1 and a number past the end becomes the
// last slot.
int clamp_slot(int slot) { return std::clamp(slot, 1, state_slot_count); }

}  // namespace

// Builds the slot store on first use, because its folder and battery path depend on the chosen
// ROM. Returns null until a ROM is chosen, so callers test the result. The store stays owned by
// slots_.
StateSlots* App::state_slots() {
    if (!rom_chosen_) return nullptr;
    if (!slots_) {
        slots_ = std::make_unique<StateSlots>(states_folder(config_.data_dir(), rom_.sha1), rom_.sha1,
                                              battery_save_path(config_.data_dir(), rom_path_, rom_.sha1));
        // A legacy automatic state became slot 1 and pushed the slots before the first free one up.
        const int stored = slot_setting_was_zero_ ? 0 : current_slot_;
        const int current = current_slot_after_migration(stored, slots_->migrated());
        // A setting that was zero is written back even when the number comes out equal to
        // current_slot_, so that the stored setting becomes a real slot number too.
        if (current != current_slot_ || slot_setting_was_zero_) set_current_slot(current);
        slot_setting_was_zero_ = false;
    }
    return slots_.get();
}

// Changes the member and the setting together, both with the clamped number, so the two cannot
// differ after a call.
void App::set_current_slot(int slot) {
    current_slot_ = clamp_slot(slot);
    write_setting(config_, settings::current_slot, current_slot_);
}

void App::set_state_status(std::string text, bool error) {
    state_status_ = std::move(text);
    state_status_error_ = error;
}

// Needs both a slot store and a running game; without either it returns false and reports nothing.
// A failed save is reported by notice and status line here, so callers need not report it again.
bool App::save_state_to_slot(int slot) {
    slot = clamp_slot(slot);
    StateSlots* slots = state_slots();
    if (!slots || !game_) return false;
    // Asked before the save, which itself puts a file in the slot; asked later, a first save would
    // be reported as an overwrite.
    const bool had_file = slots->slot_has_file(slot);
    std::string message;
    if (!slots->save_slot(slot, *game_, &message)) {
        post_notice("Could not save the state", message, ToastKind::error);
        set_state_status(message, true);
        return false;
    }
    // Cut to exactly thumbnail_pixels, the one size for which post_notice shows a picture.
    const std::span<const std::uint16_t> picture = MachineView(*game_).screen().first(thumbnail_pixels);
    post_notice(had_file ? slot_name(slot) + " overwritten" : "State saved to slot " + std::to_string(slot), {},
                ToastKind::success, picture);
    set_state_status((had_file ? "Overwrote " : "Saved to ") + slot_name(slot) + ".", false);
    return true;
}

bool App::save_state_to_new_slot() {
    StateSlots* slots = state_slots();
    if (!slots || !game_) return false;
    // Indexed by slot number, so entry 0 belongs to no slot and keeps its initial value.
    SlotFiles has_file{};
    for (int slot = 1; slot <= state_slot_count; ++slot) has_file[std::size_t(slot)] = slots->slot_has_file(slot);
    const int slot = choose_new_slot(current_slot_, has_file);
    // A negative number means that no slot is free; nothing is written and the current slot stays
    // selected.
    if (slot < 0) {
        const std::string detail = "All 10 slots are full. Delete one in the States tab, or save over the current slot.";
        post_notice("No empty slot", detail, ToastKind::error);
        set_state_status(detail, true);
        return false;
    }
    // The selection moves before the save, so the new slot stays current even when the save then
    // fails, and later quick saves and loads use it.
    set_current_slot(slot);
    return save_state_to_slot(slot);
}

// Only the value "new" picks a new slot; any other text in the setting saves over the current one.
bool App::quick_save_state() {
    if (read_setting(config_, settings::quick_save) == "new") return save_state_to_new_slot();
    return save_state_to_slot(current_slot_);
}

// Returns failures to the caller without showing them, but reports a success itself. `refused` is
// true when the load was turned down before load_slot was tried, and false when the game could not
// be started or load_slot failed. The checks run from the cheapest, so no machine is created for
// an empty or unreadable slot.
App::StateLoad App::load_state_quietly(int slot) {
    slot = clamp_slot(slot);
    StateSlots* slots = state_slots();
    if (!slots) return {false, true, {}};
    std::string message;
    if (achievements_ && !achievements_->can_load_state(message)) return {false, true, message};
    const SlotInfo& info = slots->slot_info(slot);
    if (!info.exists) return {false, true, "Slot " + std::to_string(slot) + " is empty."};
    if (!info.error.empty()) return {false, true, info.error};
    // Copied before load_slot runs, so the notice at the end does not depend on what the load does
    // to the slot's info.
    const std::vector<std::uint16_t> thumbnail = info.thumbnail;

    // Without a game the slot loads into a fresh one, which is dropped again when the load fails.
    std::unique_ptr<Machine> fresh;
    if (!game_) fresh = create_machine(true);
    Machine* target = fresh ? fresh.get() : game_.get();
    if (!target) return {false, false, "Could not start the game."};
    if (!slots->load_slot(slot, *target, &message)) return {false, false, message};
    // Only a machine that loaded successfully becomes the game. This must come before the steps
    // below, which use game_ without a test.
    if (fresh) adopt_game(std::move(fresh));

    if (mode_ != ScreenMode::game || paused_) start_game();
    // The history, the queued sound, the blended picture and the rumble of the old position belong to
    // another moment of the game.
    rewind_.clear();
    audio_output_.clear();
    audio_output_.reset_average();
    presenter_->reset_blend();
    stop_rumble();
    // Shows the loaded position at once, without waiting for the next emulated frame.
    show_machine_picture(*game_);
    if (achievements_) achievements_->state_loaded();
    post_notice("State loaded from slot " + std::to_string(slot), {}, ToastKind::success, thumbnail);
    set_state_status("Loaded " + slot_name(slot) + ".", false);
    return {true, false, {}};
}

// Adds the reporting that load_state_quietly leaves out. A failure without a message, as when no
// ROM is chosen, returns false silently.
bool App::load_state_from_slot(int slot) {
    const StateLoad load = load_state_quietly(slot);
    if (load.ok || load.message.empty()) return load.ok;
    // A refusal before anything was read is the notice's title; a failed load explains itself below it.
    if (load.refused) post_notice(load.message, {}, ToastKind::error);
    else post_notice("Could not load the state", load.message, ToastKind::error);
    set_state_status(load.message, true);
    return false;
}

// Looks at slots_ directly, not through state_slots(), so that asking does not create the store;
// without a store there is no load to undo.
bool App::can_undo_state_load() {
    return slots_ && slots_->has_undo() && game_ && !hardcore_active();
}

// Repeats the availability test, so it can be called at any time. Unlike a load it leaves the
// screen mode and pause as they are, and it reports through the status line without a notice.
bool App::undo_state_load() {
    if (!can_undo_state_load()) return false;
    std::string message;
    if (!slots_->undo_load(*game_, &message)) {
        set_state_status(message, true);
        return false;
    }
    // The history and queued sound come from the position being left, just as after a load.
    rewind_.clear();
    audio_output_.clear();
    audio_output_.reset_average();
    presenter_->reset_blend();
    show_machine_picture(*game_);
    if (achievements_) achievements_->state_loaded();
    set_state_status("Went back to before the last load.", false);
    return true;
}

bool App::rename_state_slot(int slot, const std::string& label) {
    StateSlots* slots = state_slots();
    if (!slots) return false;
    std::string message;
    if (slots->rename_slot(slot, label, &message)) return true;
    // A rename that fails without a message keeps the earlier status text, as a successful one
    // does.
    if (!message.empty()) set_state_status(message, true);
    return false;
}

bool App::delete_state_slot(int slot) {
    slot = clamp_slot(slot);
    StateSlots* slots = state_slots();
    if (!slots) return false;
    std::string message;
    const bool ok = slots->delete_slot(slot, &message);
    // On failure the store's message takes the place of the text, and the same flag marks it as an
    // error.
    set_state_status(ok ? slot_name(slot) + " moved to the Trash." : message, !ok);
    return ok;
}

bool App::export_state_slot(int slot, const std::filesystem::path& destination) {
    slot = clamp_slot(slot);
    StateSlots* slots = state_slots();
    if (!slots) return false;
    const StatusLine line = export_state_to(*slots, slot, destination);
    set_state_status(line.text, line.error);
    // The status line is the only result the transfer gives, so its error flag decides the return
    // value.
    return !line.error;
}

bool App::import_state_slot(int slot, const std::filesystem::path& source) {
    slot = clamp_slot(slot);
    StateSlots* slots = state_slots();
    if (!slots) return false;
    const StatusLine line = import_state_from(*slots, slot, source);
    set_state_status(line.text, line.error);
    return !line.error;
}

// Writes to the current slot, replacing what it holds, and shows no notice; a failure goes to
// stderr only. With the minimum of 60, a game left after 59 emulated frames writes nothing and one
// left after 60 does.
void App::auto_save_state() {
    // A paused game was saved when it was left for the launcher.
    if (!game_ || paused_ || options_.test_pattern || emulated_frames_ < auto_save_min_frames) return;
    StateSlots* slots = state_slots();
    if (!slots) return;
    std::string message;
    if (!slots->save_slot(current_slot_, *game_, &message))
        std::fprintf(stderr, "quillmere: auto save failed: %s\n", message.c_str());
}

// True only while the game itself is on screen and running; the save-state hotkeys depend on this
// test.
bool App::playing_game() const {
    return mode_ == ScreenMode::game && game_ && !paused_ && !menu_.is_open() && !options_.test_pattern;
}

// Selects without loading or saving anything. The notice is built after the selection has moved,
// so its text and picture describe the new slot.
void App::change_slot(int delta) {
    if (!playing_game()) return;
    StateSlots* slots = state_slots();
    if (!slots) return;
    set_current_slot(wrap_slot(current_slot_, delta));
    const SlotInfo& info = slots->slot_info(current_slot_);
    // An unusable slot passes an empty span, which post_notice turns into a notice without a
    // picture.
    post_notice(slot_notice_text(current_slot_, slots->slot_has_file(current_slot_)), {}, ToastKind::info,
                info.usable() ? std::span<const std::uint16_t>(info.thumbnail) : std::span<const std::uint16_t>());
}

HotkeyHandlers App::state_hotkeys() {
    HotkeyHandlers handlers;
    handlers.save_state = [this] {
        if (playing_game()) quick_save_state();
    };
    handlers.save_new_slot = [this] {
        if (playing_game()) save_state_to_new_slot();
    };
    handlers.load_state = [this] {
        if (playing_game()) load_state_from_slot(current_slot_);
    };
    // Needs no test here, since App::change_slot makes the same one itself.
    handlers.change_slot = [this](int delta) { change_slot(delta); };
    return handlers;
}

// Runs each item that is due, in listed order, so several can run in one call. An item waits for
// those before it: with frames 300 and 100 in that order, the second runs only once frame 300 is
// reached.
void App::run_state_script() {
    while (state_script_next_ < state_script_.size() && state_script_[state_script_next_].frame <= game_frames_) {
        // The index moves on before the operation runs, so an item is tried once even if it fails.
        // Any operation but 's' is a load.
        const StateScriptItem item = state_script_[state_script_next_++];
        if (item.operation == 's') save_state_to_slot(item.slot);
        else load_state_from_slot(item.slot);
    }
}

}  // namespace quillmere
