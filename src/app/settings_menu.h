// The settings menu as the application loop sees it: an overlay that is open or closed, sees keys
// first while open, and offers "Resume game" and "Quit to launcher" while a game is open. The
// window and its pages are the interface's SettingsPanel.
#pragma once

#include "ui/settings_panel.h"

#include <SDL3/SDL_events.h>

#include <functional>
#include <string>

namespace quillmere {

class SettingsMenu {
 public:
  SettingsMenu(Config& config, MenuHost& host) : panel_(config, host) {}

  // Opens the menu; a non-empty page name is shown on the next frame.
  void open(const std::string& page = {}) { panel_.open(page); }
  void close() { panel_.close(); }
  bool is_open() const { return panel_.is_open(); }

  // Called with every key event while the menu is open, before the application's own F1/Esc rule:
  // a binding capture takes every key but F1, and an open popup or a text field being edited takes
  // Esc. Returns true when the
  // key was used; an unused Esc or F1 then closes the menu.
  bool handle_key(const SDL_KeyboardEvent& key);
  // Controller and device events while the menu is open (binding captures); true when used.
  bool handle_event(const SDL_Event& event);

  // Builds the menu's Dear ImGui window; call between ImGui::NewFrame and ImGui::Render.
  void draw() { panel_.draw(); }

  // Set while a game is open ("Quit to launcher"; "Resume game" closes the menu); cleared with an
  // empty function.
  void set_quit_action(std::function<void()> action);

  const std::string& requested_page() const { return panel_.state().requested_page; }
  SettingsPanel& panel() { return panel_; }

 private:
  SettingsPanel panel_;
};

}  // namespace quillmere
