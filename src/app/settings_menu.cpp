/*
 * Sorts events between the settings panel, Dear ImGui and the caller. Keys are routed by
 * handle_key alone, and false from it leaves the key to the caller.
 */
#include "app/settings_menu.h"

#include "ui/menu_navigation.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>

namespace quillmere {

bool SettingsMenu::handle_key(const SDL_KeyboardEvent& key) {
  const MenuKey which = key.scancode == SDL_SCANCODE_F1       ? MenuKey::f1
                        : key.scancode == SDL_SCANCODE_ESCAPE ? MenuKey::escape
                                                              : MenuKey::other;
  // Both receivers take a whole SDL_Event. Its type is the first field shared by the union's
  // members, so copying the key event sets that too.
  SDL_Event event{};
  event.key = key;
  switch (route_menu_key(which, panel_.capturing(), panel_.popup_open() || panel_.editing_text())) {
    case MenuKeyRoute::capture: panel_.handle_event(event); return true;
    case MenuKeyRoute::popup:
      if (ImGui::GetCurrentContext()) ImGui_ImplSDL3_ProcessEvent(&event);
      // Counts as used even without an ImGui context, so the key cannot also close the menu.
      return true;
    case MenuKeyRoute::close_menu:
    case MenuKeyRoute::interface: break;
  }
  return false;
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
