// The settings menu as the application loop sees it: an overlay that is open or closed, sees keys
// first while open, and offers "Quit to launcher" while a game is open.
//
// PLACEHOLDER BODY: settings_menu.cpp draws a plain window with Close / Quit to launcher / Quit until
// the real menu with its pages replaces it behind this same interface.
#pragma once

#include <SDL3/SDL_events.h>

#include <functional>
#include <string>

namespace quillmere {

class SettingsMenu {
public:
    // Opens the menu; a non-empty page name is shown on the next frame.
    void open(const std::string& page = {});
    void close();
    bool is_open() const { return open_; }

    // Called with every key event while the menu is open, before the application's own F1/Esc rule
    // (key capture for remapping); returns true when the menu used the key.
    bool handle_key(const SDL_KeyboardEvent& key);

    // Builds the menu's Dear ImGui window; call between ImGui::NewFrame and ImGui::Render.
    void draw();

    // Set while a game is open (the menu's "Quit to launcher"); cleared with an empty function.
    void set_quit_action(std::function<void()> action) { quit_action_ = std::move(action); }
    // Ends the program (the menu's "Quit").
    void set_exit_action(std::function<void()> action) { exit_action_ = std::move(action); }

    const std::string& requested_page() const { return requested_page_; }

private:
    bool open_ = false;
    std::string requested_page_;
    std::function<void()> quit_action_;
    std::function<void()> exit_action_;
};

}  // namespace quillmere
