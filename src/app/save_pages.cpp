// App's side of the States page and the Game page's Saves and Shortcut sections: where the saves
// live, what a running game does when its save is replaced, and the slot actions.
#include "app/app.h"
#include "app/save_pages.h"

#include "core/save.h"
#include "ui/state_transfer.h"

#include <algorithm>

namespace quillmere {

void App::connect_save_pages() {
    save_pages_ = std::make_unique<SavePages>();
    SavePages& pages = *save_pages_;
    auto set_status = [this](const std::string& text, bool error) { save_pages_->status = {text, error}; };
    auto status = [this] { return save_pages_->status; };
    auto rom_folder = [this] { return rom_chosen_ ? rom_path_.parent_path() : std::filesystem::path(); };

    pages.dialogs.on_failure = [set_status](const std::string& message) { set_status(message, true); };

    SaveTransferHost transfer;
    transfer.battery_path = [this] {
        return rom_chosen_ ? battery_save_path(config_.data_dir(), rom_path_, rom_.sha1) : std::filesystem::path();
    };
    transfer.game_running = [this] { return game_ != nullptr; };
    transfer.flush_game_save = [this] {
        if (game_) game_->flush_save();
    };
    transfer.restart_game_fresh = [this] {
        // The imported file is the save now: the old machine goes without writing its memory over it.
        game_.reset();
        paused_ = false;
        start_game();
    };
    transfer.set_status = set_status;
    pages.transfer.emplace(std::move(transfer));

    SavesSectionHost saves;
    saves.window = window_;
    saves.saves_folder = [this] { return config_.data_dir() / "saves"; };
    saves.rom_folder = rom_folder;
    saves.status = status;
    pages.saves.emplace(std::move(saves), *pages.transfer, pages.dialogs);

    pages.shortcuts.emplace([this](const std::string& text, double seconds) { set_timed_notice(text, seconds); });

    StatesHost states;
    states.config = &config_;
    states.window = window_;
    states.renderer = renderer_;
    states.slots = [this]() -> StateSlots* {
        if (!rom_chosen_) return nullptr;
        SavePages& p = *save_pages_;
        if (!p.slots || p.slots->dir() != states_folder(config_.data_dir(), rom_.sha1))
            p.slots = std::make_unique<StateSlots>(states_folder(config_.data_dir(), rom_.sha1), rom_.sha1,
                                                   battery_save_path(config_.data_dir(), rom_path_, rom_.sha1));
        return p.slots.get();
    };
    states.rom_folder = rom_folder;
    states.has_game = [this] { return game_ != nullptr; };
    states.current_slot = [this] { return current_slot_; };
    states.set_current_slot = [this](int slot) {
        current_slot_ = std::clamp(slot, 1, state_slot_count);
        config_.set_int("states.current_slot", current_slot_);
    };
    states.rename_slot = [this, set_status](int slot, const std::string& label) {
        std::string message;
        StateSlots* slots = save_pages_->slots.get();
        const bool ok = slots && slots->rename_slot(slot, label, &message);
        if (!ok) set_status(message, true);
        return ok;
    };
    states.delete_slot = [this, set_status](int slot) {
        std::string message;
        StateSlots* slots = save_pages_->slots.get();
        const bool ok = slots && slots->delete_slot(slot, &message);
        set_status(ok ? "Slot " + std::to_string(slot) + " moved to the Trash." : message, !ok);
        return ok;
    };
    states.export_slot = [this, set_status](int slot, const std::filesystem::path& path) {
        if (!save_pages_->slots) return false;
        const StatusLine line = export_state_to(*save_pages_->slots, slot, path);
        set_status(line.text, line.error);
        return !line.error;
    };
    states.import_slot = [this, set_status](int slot, const std::filesystem::path& path) {
        if (!save_pages_->slots) return false;
        const StatusLine line = import_state_from(*save_pages_->slots, slot, path);
        set_status(line.text, line.error);
        return !line.error;
    };
    states.status = status;
    states.close_menu = [this] { menu_.close(); };
    pages.states.emplace(std::move(states), pages.dialogs);

    MenuHost& host = menu_.panel().host();
    host.draw_saves_section = [this] { save_pages_->saves->draw(); };
    host.draw_shortcut_section = [this] { save_pages_->shortcuts->draw(); };
    // "States" comes right after the built-in pages, before Cheats and the pages after it.
    register_page(menu_.panel().state(), "States", [this] { save_pages_->states->draw(); }, false);
}

}  // namespace quillmere
