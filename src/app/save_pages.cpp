// App's side of the States page and the Game page's Saves and Shortcut sections: where the saves
// live, what a running game does when its save is replaced, and the slot actions.
#include "app/app.h"
#include "app/save_pages.h"
#include "storage/battery_path.h"


namespace quillmere {

void App::connect_save_pages() {
    save_pages_ = std::make_unique<SavePages>();
    SavePages& pages = *save_pages_;
    // One status line for state and save actions, kept by App.
    auto set_status = [this](const std::string& text, bool error) { set_state_status(text, error); };
    auto status = [this] { return StatusLine{state_status(), state_status_error()}; };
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
    states.slots = [this] { return state_slots(); };
    states.rom_folder = rom_folder;
    states.has_game = [this] { return game_ != nullptr; };
    states.current_slot = [this] { return current_slot(); };
    states.set_current_slot = [this](int slot) { set_current_slot(slot); };
    states.save_to_slot = [this](int slot) { return save_state_to_slot(slot); };
    states.save_to_new_slot = [this] { return save_state_to_new_slot(); };
    states.load_slot = [this](int slot) { return load_state_from_slot(slot); };
    states.can_undo = [this] { return can_undo_state_load(); };
    states.undo_load = [this] { return undo_state_load(); };
    states.rename_slot = [this](int slot, const std::string& label) { return rename_state_slot(slot, label); };
    states.delete_slot = [this](int slot) { return delete_state_slot(slot); };
    states.export_slot = [this](int slot, const std::filesystem::path& path) { return export_state_slot(slot, path); };
    states.import_slot = [this](int slot, const std::filesystem::path& path) { return import_state_slot(slot, path); };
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
