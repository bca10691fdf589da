#include "app/settings_menu.h"

namespace quillmere {

bool SettingsMenu::handle_key(const SDL_KeyboardEvent& key) {
    // While a binding is captured every key but F1 and Esc belongs to the capture; those two close
    // the menu, which cancels it.
    if (!panel_.capturing() || key.scancode == SDL_SCANCODE_F1 || key.scancode == SDL_SCANCODE_ESCAPE) return false;
    SDL_Event event{};
    event.key = key;
    panel_.handle_event(event);
    return true;
}

bool SettingsMenu::handle_event(const SDL_Event& event) {
    if (event.type == SDL_EVENT_KEY_DOWN || event.type == SDL_EVENT_KEY_UP) return false;  // handle_key
    return panel_.is_open() && panel_.handle_event(event);
}

void SettingsMenu::set_quit_action(std::function<void()> action) {
    if (!action) {
        panel_.set_game_actions({}, {});
        return;
    }
    panel_.set_game_actions([this] { panel_.close(); }, std::move(action));
}

}  // namespace quillmere
