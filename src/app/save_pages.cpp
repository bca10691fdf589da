// App's side of the States page and the Game page's Saves and Shortcut sections: where the saves
// live, what a running game does when its save is replaced, and the slot actions.
#include "app/save_pages.h"
#include "app/app.h"

namespace quillmere {

void App::connect_save_pages() {
  save_pages_ = std::make_unique<SavePages>();
  SavePages& pages = *save_pages_;
  GameSession& session = *session_;
  auto rom_folder = [this] {
    return session_->rom_chosen() ? session_->rom_path().parent_path() : std::filesystem::path();
  };
  pages.dialogs.on_failure = [&session](const std::string& message) { session.set_status(message, true); };
  // An import that would restart a game whose battery file lacks its progress asks first.
  pages.transfer.emplace(session, [this] {
    end_game_then(
        UnsavedEnding::import_save, [this](UnwrittenProgress unwritten) { save_pages_->transfer->confirm(unwritten); },
        [this] { save_pages_->transfer->cancel(); });
  });

  SavesSectionHost saves;
  saves.window = window_;
  saves.saves_folder = [this] { return config_.data_dir() / "saves"; };
  saves.rom_folder = rom_folder;
  pages.saves.emplace(std::move(saves), *pages.transfer, pages.dialogs);

  pages.shortcuts.emplace([this](const std::string& text, double seconds) { set_timed_notice(text, seconds); });

  StatesHost states;
  states.config = &config_;
  states.window = window_;
  states.renderer = renderer_;
  states.rom_folder = rom_folder;
  states.close_menu = [this] { menu_.close(); };
  pages.states.emplace(session, std::move(states), pages.dialogs);

  // "States" comes right after the built-in pages, before Cheats and the pages after it.
  register_page(
      menu_.panel().state(), "States", [this] { save_pages_->states->draw(); }, false);
}

void App::draw_saves_section() { save_pages_->saves->draw(); }

void App::draw_shortcut_section() { save_pages_->shortcuts->draw(); }

}  // namespace quillmere
