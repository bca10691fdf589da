#include "app/settings_menu.h"

namespace quillmere {

bool SettingsMenu::handle_key(const SDL_KeyboardEvent&) {
    // Binding capture on the Controls page takes keys here once the input system drives it.
    return false;
}

void SettingsMenu::set_quit_action(std::function<void()> action) {
    if (!action) {
        panel_.set_game_actions({}, {});
        return;
    }
    panel_.set_game_actions([this] { panel_.close(); }, std::move(action));
}

}  // namespace quillmere
