// The settings menu: one window over the game or the launcher with the navigation column on the
// left and the chosen page on the right. App owns one and tells it what the pages need through
// MenuHost.
#pragma once

#include "ui/bios_setting.h"
#include "ui/menu_host.h"
#include "ui/menu_model.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quillmere {

class Config;
class InputSystem;

// The address of the project's source repository, which the About page links to.
std::string project_page_address();

// The step of a slider's arrow keys: 5 on a wide range (percentages), 1 on a short one (turbo rate)
// or while the finer step is held.
int slider_step(int min, int max, bool fine);

class SettingsPanel {
 public:
  // The pages read and write `config`, and ask the rest of `host`; both outlive the panel.
  SettingsPanel(Config& config, MenuHost& host);
  ~SettingsPanel();

  // Registers the pages App adds at window creation: Game (placed first), Cheats, then `more` in
  // their order (the services' pages: Achievements, Updates), and About last.
  void register_standard_pages(const std::vector<RegisteredPage>& more = {});

  void open(const std::string& page = {});
  void close();
  bool is_open() const { return state_.open; }

  // While a game is open: "Resume game" and "Quit to launcher"; empty functions outside a game.
  void set_game_actions(std::function<void()> resume, std::function<void()> quit);

  // Builds the window; call between ImGui::NewFrame and ImGui::Render.
  void draw();

  // Every SDL event while the menu is open: binding captures on the Controls page take keys and
  // controller buttons here. True when the event was used.
  bool handle_event(const SDL_Event& event);
  bool capturing() const;
  // A popup of the menu (a combo box, a "..." menu, a confirmation) is open.
  bool popup_open() const;
  // A text field of a page has the keyboard.
  bool editing_text() const;
  // The menu's own input system (hotkeys off), made when the menu first opens.
  InputSystem* input() { return input_.get(); }

  PanelState& state() { return state_; }
  const PanelState& state() const { return state_; }
  BiosSetting& bios() { return bios_; }

  // Pages (public so tests can draw one alone).
  void game_page();
  void display_page();
  void sound_page();
  void controls_page();
  void cheats_page();
  void about_page();

 private:
  std::vector<Page> pages();
  void draw_navigation(const std::vector<Page>& pages, float width, float height);
  void draw_page(const Page& page);
  void handle_navigation_keys();
  void scroll_by_keys();  // in the page body's window
  bool slider_control(const char* key, bool disabled = false);
  bool combo_control(const char* key);
  bool toggle_control(const char* key, bool disabled = false);

  void cancel_capture();

  Config& config_;
  MenuHost& host_;
  PanelState state_;
  std::unique_ptr<InputSystem> input_;
  std::string input_notice_;
  BiosSetting bios_;
  void* body_window_ = nullptr;     // the page body's ImGuiWindow this frame
  bool slider_took_arrow_ = false;  // a focused slider changed with this frame's Left or Right
  std::uint32_t last_focus_ = 0;    // the focused item at the end of the previous frame
  bool last_focus_in_page_ = false;
  bool focus_first_item_ = false;  // a page without recorded controls was entered
  // At the end of the previous frame, when this frame's keys were pressed: a Back pressed then was
  // the popup's or the capture's, even if either has ended since.
  bool last_popup_open_ = false;
  bool last_capturing_ = false;
};

}  // namespace quillmere
