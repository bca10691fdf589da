/*
 * Draws the menu's controls and, between begin_page_controls and end_page_controls, records them
 * in the page's PanelState. The interactive wrappers call note_control straight after their
 * widget, because it reads Dear ImGui's last item. The first enabled control that may take the
 * focus also uses up a waiting focus_page_request.
 */
#include "ui/menu_widgets.h"

#include "ui/theme.h"
#include "ui/widgets.h"

#include <imgui_internal.h>

#include <string>
#include <string_view>

namespace quillmere {

namespace {
// Null outside a begin/end pair, where note_control does nothing. It points at the caller's state,
// which must outlive the pair.
PanelState* recording = nullptr;
}  // namespace

void begin_page_controls(PanelState& state) {
  recording = &state;
  state.page_controls.clear();
}

void end_page_controls() {
  end_menu_sections();
  recording = nullptr;
}

void note_control(const char* label, bool may_take_first_focus) {
  // A card outside the page's view submits nothing, so the last item is another control's.
  if (!recording || ImGui::GetCurrentWindow()->SkipItems) return;
  const ImGuiID id = ImGui::GetItemID();
  if (id == 0) return;
  // Half a pixel of slack: with the clip edge at 400, a right edge of 400.4 passes and 401 counts
  // as cut off.
  const bool cut_off = ImGui::GetItemRectMax().x > ImGui::GetCurrentWindow()->ClipRect.Max.x + 0.5f;
  // The label as shown: a "###" id suffix is not part of it.
  const std::string_view shown = std::string_view(label).substr(0, std::string_view(label).find("###"));
  recording->page_controls.push_back({id, std::string(shown), false, cut_off});
  // A disabled control leaves the request standing for the next one.
  if (may_take_first_focus && recording->focus_page_request && !(ImGui::GetItemFlags() & ImGuiItemFlags_Disabled)) {
    recording->focus_page_request = false;
    ImGui::FocusItem();
    ImGui::SetNavCursorVisible(true);
  }
}

bool menu_toggle(const char* label, bool* value) {
  const bool changed = toggle_switch(label, value);
  note_control(label);
  return changed;
}

float menu_button_width(const char* label) {
  push_font(semibold_font());
  // The `true` leaves text after "##" unmeasured; 20 pixels go on each side, so a 60 pixel label
  // gives 100.
  const float width = ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * 20.0f;
  ImGui::PopFont();
  return width;
}

bool menu_button(const char* label) {
  const bool pressed =
      theme_button(label, ImVec2(menu_button_width(label), ImGui::GetFrameHeight() + 6.0f), ButtonStyle::secondary);
  note_control(label);
  return pressed;
}

bool menu_radio(const char* label, bool active) {
  const bool pressed = ImGui::RadioButton(label, active);
  note_control(label);
  return pressed;
}

void menu_section(const char* title) { section_heading(title); }

void end_menu_sections() { end_section(); }

void menu_help(const std::string& text) {
  if (text.empty()) return;
  help_marker(text.c_str());
  note_control(("(?) " + text).c_str(), false);
}

void menu_note(const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

void menu_coloured_text(const ImVec4& colour, const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
}

void menu_small_text(const std::string& text, const ImVec4& colour) {
  push_font(small_font());
  menu_coloured_text(colour, text);
  ImGui::PopFont();
}

}  // namespace quillmere
