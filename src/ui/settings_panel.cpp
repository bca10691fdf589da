#include "ui/settings_panel.h"

#include "input/input_system.h"
#include "storage/config.h"

#include "ui/menu_navigation.h"
#include "ui/menu_widgets.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

namespace quillmere {

namespace {

bool window_within(const ImGuiWindow* window, const void* ancestor) {
  for (; window; window = window->ParentWindow)
    if (window == ancestor) return true;
  return false;
}

// An owner id of the menu's own. A key given to it is withheld from Dear ImGui's navigation, which
// asks for keys under a different owner.
ImGuiID menu_key_owner() { return ImHashStr("settings menu keys"); }

bool key_pressed(std::initializer_list<ImGuiKey> keys) {
  for (ImGuiKey key : keys)
    if (ImGui::IsKeyPressed(key, false)) return true;
  return false;
}

}  // namespace

SettingsPanel::SettingsPanel(Config& config, MenuHost& host) : config_(config), host_(host) {}

// Defined in this file because input_system.h is included here: deleting the owned InputSystem
// needs its full type.
SettingsPanel::~SettingsPanel() = default;

// False until the first opening has created the input system, so a true result also means that
// input_ can be used.
bool SettingsPanel::capturing() const { return input_ && input_->remapping(); }

// The context is checked first because GetIO needs one; without a context the answer is simply
// false.
bool SettingsPanel::editing_text() const { return ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput; }

bool SettingsPanel::popup_open() const {
  return ImGui::GetCurrentContext() &&
         ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

void SettingsPanel::cancel_capture() {
  if (capturing()) input_->cancel_remap();
}

bool SettingsPanel::handle_event(const SDL_Event& event) {
  if (!state_.open || !input_) return false;
  const bool was_capturing = capturing();
  const bool used = input_->handle_event(event, false);
  return used || was_capturing;
}

void SettingsPanel::register_standard_pages(const std::vector<RegisteredPage>& more) {
  register_page(
      state_, "Game", [this] { game_page(); }, true);
  register_page(
      state_, "Cheats", [this] { cheats_page(); }, false);
  for (const RegisteredPage& page : more) register_page(state_, page.name, page.body, page.placed_first);
  register_page(
      state_, "About", [this] { about_page(); }, false);
}

void SettingsPanel::open(const std::string& page) {
  if (!state_.open) state_.focus_row_request = "\x01first";  // the first row takes the focus
  open_menu(state_, page);
  if (!input_) input_ = std::make_unique<InputSystem>(settings_io(config_), false);
  else input_->reload();
}

void SettingsPanel::close() {
  state_.open = false;
  state_.pending_left = {};
  cancel_capture();
}

void SettingsPanel::set_game_actions(std::function<void()> resume, std::function<void()> quit) {
  state_.resume_action = std::move(resume);
  state_.quit_action = std::move(quit);
}

std::vector<Page> SettingsPanel::pages() {
  return collect_pages(state_, {[this] { display_page(); }, [this] { sound_page(); }, [this] { controls_page(); }});
}

void SettingsPanel::draw() {
  if (!state_.open) return;
  if (auto result = bios_.take_choice(config_)) {
    bios_.notice = result->notice;
    bios_.notice_expires_ns = SDL_GetTicksNS() + 8'000'000'000ull;
    host_.set_timed_notice(result->notice, 8.0);
  }
  const std::vector<Page> all = pages();
  const Page* current = resolve_current_page(state_, all);
  if (!current) return;
  if (current->name != "Controls") cancel_capture();

  const ImGuiViewport* view = ImGui::GetMainViewport();
  ImGui::GetBackgroundDrawList()->AddRectFilled(view->Pos,
                                                ImVec2(view->Pos.x + view->Size.x, view->Pos.y + view->Size.y),
                                                ImGui::GetColorU32(ImGuiCol_ModalWindowDimBg));
  const MenuSize size = menu_window_size(view->Size.x, view->Size.y);
  ImGui::SetNextWindowPos(view->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(size.width, size.height), ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, palette.background);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;
  if (ImGui::Begin("Settings", nullptr, flags)) {
    ImGui::PopStyleVar();
    const float nav_width = nav_column_width(size.width, ImGui::GetFontSize());
    draw_navigation(all, nav_width, size.height);
    if (const Page* shown = resolve_current_page(state_, all)) draw_page(*shown);
  } else {
    ImGui::PopStyleVar();
  }
  ImGui::End();
  ImGui::PopStyleColor();
  if (state_.open) handle_navigation_keys();
  // The controller's X clears a binding; Dear ImGui would also take it to switch to a window's menu
  // bar, which the menu has none of. While a binding is captured, every controller button is the
  // capture's: Dear ImGui must not also move the focus or treat B as its own cancel.
  ImGui::SetKeyOwner(ImGuiKey_GamepadFaceLeft, menu_key_owner());
  if (capturing()) {
    for (int key = ImGuiKey_GamepadStart; key <= ImGuiKey_GamepadRStickDown; ++key)
      ImGui::SetKeyOwner(static_cast<ImGuiKey>(key), menu_key_owner());
  }
}

void SettingsPanel::draw_navigation(const std::vector<Page>& all, float width, float height) {
  state_.previous_nav_rows = std::move(state_.nav_rows);
  state_.nav_rows.clear();
  const bool game_open = static_cast<bool>(state_.resume_action);

  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14, 14));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 2));
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.0f, 0.5f));
  ImGui::BeginChild("navigation", ImVec2(width, height), ImGuiChildFlags_AlwaysUseWindowPadding,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);

  // Row heights shrink to fit: logo, the first row, "Settings", the pages, "Quit to launcher" and
  // the footer share what the column has.
  const char* footer_text = "F1 or Esc closes this menu";
  push_font(small_font());
  const float footer_height = ImGui::CalcTextSize(footer_text, nullptr, false, ImGui::GetContentRegionAvail().x).y;
  ImGui::PopFont();
  const float footer = footer_height + 10.0f;
  const int rows = static_cast<int>(all.size()) + 2 + (game_open ? 1 : 0);
  const float logo_height = 26.0f;
  const float room = height - 28.0f - logo_height - 12.0f - 8.0f - footer - rows * 2.0f;
  const float row_height = std::clamp(room / static_cast<float>(rows), ImGui::GetTextLineHeight(), 30.0f);

  draw_logo(logo_height);
  ImGui::Dummy(ImVec2(0, 4));

  auto row = [&](const char* label, bool selected, const std::string& page, bool page_row) {
    const bool chosen = ImGui::Selectable(label, selected, 0, ImVec2(0, row_height));
    const ImGuiID id = ImGui::GetItemID();
    state_.nav_rows.push_back({id, page, page_row});
    // A page's own row takes a focus request for that page, never the "Settings" row above.
    const bool take_focus = (page_row && state_.focus_row_request == page) ||
                            (state_.focus_row_request == "\x01first" && state_.nav_rows.size() == 1);
    if (take_focus) {
      state_.focus_row_request.clear();
      ImGui::FocusItem();
      ImGui::SetNavCursorVisible(true);
    }
    return chosen;
  };

  if (game_open) {
    if (row("Resume game", false, {}, false)) state_.resume_action();
  } else if (row("Close", false, {}, false)) {
    close();
  }
  ImGui::Dummy(ImVec2(0, 8));
  if (row("Settings", false, all.front().name, false)) state_.current_page = all.front().name;

  const float indent = 14.0f;
  ImGui::Indent(indent);
  const float guide_top = ImGui::GetCursorScreenPos().y;
  for (const Page& page : all) {
    const std::string label = page.name + "##page";
    if (row(label.c_str(), page.name == state_.current_page, page.name, true)) state_.current_page = page.name;
  }
  const float guide_bottom = ImGui::GetCursorScreenPos().y;
  ImGui::Unindent(indent);
  const float guide_x = ImGui::GetCursorScreenPos().x + indent * 0.5f;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(guide_x, guide_top), ImVec2(guide_x, guide_bottom),
                                      ImGui::GetColorU32(palette.border));

  if (game_open) {
    ImGui::Dummy(ImVec2(0, 8));
    if (row("Quit to launcher", false, {}, false)) {
      auto quit = state_.quit_action;
      close();
      quit();
    }
  }

  const float footer_y = height - 14.0f - footer_height;
  if (ImGui::GetCursorPosY() + 4.0f <= footer_y) {
    ImGui::SetCursorPosY(footer_y);
    menu_small_text(footer_text, palette.text_muted);
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(3);

  // The column's right edge.
  const ImVec2 window_pos = ImGui::GetWindowPos();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(window_pos.x + width, window_pos.y),
                                      ImVec2(window_pos.x + width, window_pos.y + height),
                                      ImGui::GetColorU32(palette.border));
}

void SettingsPanel::draw_page(const Page& page) {
  ImGui::SameLine(0, 0);
  const float left = ImGui::GetCursorPosX() + 32.0f;
  ImGui::SetCursorPos(ImVec2(left, 26.0f));
  ImGui::BeginGroup();
  push_font(title_font());
  ImGui::Text("%s Settings", page.name.c_str());
  ImGui::PopFont();
  // Wrapped at the page's right margin, so a narrow window keeps the whole description.
  const float right_edge = ImGui::GetWindowWidth() - 14.0f;
  ImGui::PushTextWrapPos(right_edge);
  ImGui::PushStyleColor(ImGuiCol_Text, palette.text_dim);
  ImGui::TextWrapped("%s", page.description.c_str());
  ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, 6));

  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 body_size(std::max(avail.x - 14.0f, 50.0f), std::max(avail.y - 16.0f, 50.0f));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  // A page entered from the navigation starts at its top, where its first control is: cards out of
  // view draw nothing, so a page left scrolled down would hand the focus to a later control.
  if (state_.focus_page_request) ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
  ImGui::BeginChild("body", body_size, ImGuiChildFlags_None, ImGuiWindowFlags_None);
  body_window_ = ImGui::GetCurrentWindow();
  ImGui::PushItemWidth(std::min(ImGui::GetFontSize() * 14.0f, body_size.x * 0.5f));
  if (std::exchange(focus_first_item_, false)) {
    ImGui::FocusWindow(ImGui::GetCurrentWindow());
    ImGui::NavInitWindow(ImGui::GetCurrentWindow(), true);
  }
  begin_page_controls(state_);
  if (page.body) page.body();
  end_page_controls();
  ImGui::PopItemWidth();
  scroll_by_keys();
  // A page drawn without the menu's own controls (Achievements, Updates) still gets the focus on
  // its first item: on the next frame the page's window takes the focus from the navigation column
  // and Dear ImGui picks its first item while the page is drawn.
  if (state_.focus_page_request) {
    state_.focus_page_request = false;
    focus_first_item_ = true;
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::EndGroup();
}

void SettingsPanel::scroll_by_keys() {
  // Text below a page's last control is reached without the mouse: Page Down and Page Up, or the
  // controller's right stick, scroll the page (the focus stays where it is unless it leaves the view).
  if (popup_open() || capturing() || ImGui::GetIO().WantTextInput) return;
  // Dear ImGui's own Page Down moves the focus to the last control in view and scrolls back to it.
  const ImGuiID owner = ImGui::GetID("scroll by keys");
  ImGui::SetKeyOwner(ImGuiKey_PageDown, owner);
  ImGui::SetKeyOwner(ImGuiKey_PageUp, owner);
  const float page_step = ImGui::GetWindowHeight() * 0.8f;
  const float stick_step = ImGui::GetFontSize() * 2.0f;
  float delta = 0.0f;
  if (ImGui::IsKeyPressed(ImGuiKey_PageDown, true)) delta += page_step;
  if (ImGui::IsKeyPressed(ImGuiKey_PageUp, true)) delta -= page_step;
  if (ImGui::IsKeyPressed(ImGuiKey_GamepadRStickDown, true)) delta += stick_step;
  if (ImGui::IsKeyPressed(ImGuiKey_GamepadRStickUp, true)) delta -= stick_step;
  if (delta != 0.0f) ImGui::SetScrollY(std::clamp(ImGui::GetScrollY() + delta, 0.0f, ImGui::GetScrollMaxY()));
}

void SettingsPanel::handle_navigation_keys() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const std::uint32_t focus = g.NavId;
  const bool in_page = focus != 0 && window_within(g.NavWindow, body_window_);
  const bool popup = popup_open();
  const bool blocked = popup || last_popup_open_ || g.IO.WantTextInput || capturing() || last_capturing_;

  NavKey key = NavKey::none;
  if (!blocked) {
    // A slider being changed, or one that took this frame's arrow, uses Left and Right.
    const bool editing = ImGui::IsAnyItemActive() || slider_took_arrow_;
    if (key_pressed({ImGuiKey_Backspace, ImGuiKey_GamepadFaceRight}) && !editing) key = NavKey::back;
    else if (key_pressed({ImGuiKey_RightArrow, ImGuiKey_GamepadDpadRight, ImGuiKey_GamepadLStickRight}) && !editing)
      key = NavKey::right;
    else if (key_pressed({ImGuiKey_LeftArrow, ImGuiKey_GamepadDpadLeft, ImGuiKey_GamepadLStickLeft}) && !editing)
      key = NavKey::left;
  }
  // Decisions use where the focus was before this frame's keys moved it.
  const NavAction action = navigation_key(state_, last_focus_, last_focus_in_page_, key);
  switch (action.kind) {
    case NavAction::open_page:
      state_.current_page = action.page;
      state_.focus_page_request = true;
      break;
    case NavAction::focus_current_row: state_.focus_row_request = state_.current_page; break;
    case NavAction::close_menu: close(); break;
    case NavAction::none: break;
  }
  if (!blocked && pending_left_expired(state_, focus)) state_.focus_row_request = state_.current_page;
  slider_took_arrow_ = false;
  last_focus_ = focus;
  last_focus_in_page_ = in_page;
  last_popup_open_ = popup;
  last_capturing_ = capturing();
}

}  // namespace quillmere
