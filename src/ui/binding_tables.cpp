#include "ui/binding_tables.h"

#include "input/input_system.h"
#include "storage/settings_registry.h"
#include "ui/menu_widgets.h"
#include "ui/states_page.h"
#include "ui/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quillmere {

namespace {

constexpr GbaButton table_order[] = {GbaButton::Up,    GbaButton::Down,  GbaButton::Left, GbaButton::Right,
                                     GbaButton::A,     GbaButton::B,     GbaButton::L,    GbaButton::R,
                                     GbaButton::Start, GbaButton::Select};

// Delete, or X on a controller. Backspace is the menu's Back key everywhere, so a player backing out
// of the page never loses a binding on the way.
bool clear_key_pressed() {
  return ImGui::IsKeyPressed(ImGuiKey_Delete, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadFaceLeft, false);
}

struct CellResult {
  bool activated = false;
  bool cleared = false;
};

float text_width(const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; }

// One binding cell: a full-width button with the binding text, or the capture prompt.
CellResult binding_cell(const std::string& text, bool capturing_here, bool any_capture, const std::string& label) {
  CellResult result;
  ImGui::BeginDisabled(any_capture && !capturing_here);
  // A binding wider than its cell is shortened at whole alternatives; the whole text shows while
  // the cell is hovered or focused.
  const float room = ImGui::GetContentRegionAvail().x - 2.0f * ImGui::GetStyle().FramePadding.x;
  const std::string fitted =
      capturing_here ? std::string("Press any key...") : fit_binding_text(text, room, text_width);
  // "###": the id stays the same while the text changes, so the focus stays on the cell.
  const std::string shown = fitted + "###" + label;
  result.activated = ImGui::Button(shown.c_str(), ImVec2(-1, 0));
  note_control(label.c_str());
  if (!capturing_here && fitted != text) ImGui::SetItemTooltip("%s", text.c_str());
  if (!any_capture) {
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) result.cleared = true;
    if (ImGui::IsItemFocused() && clear_key_pressed()) result.cleared = true;
  }
  ImGui::EndDisabled();
  if (result.cleared) result.activated = false;
  return result;
}

// False when the table is not drawn this frame (its card lies outside the page's view).
// The first column is at least 110 pixels and as wide as its header and its widest row name.
bool begin_table(const char* id, const char* first_header, const std::vector<const char*>& row_names) {
  float first_width = std::max(110.0f, ImGui::CalcTextSize(first_header).x + 8.0f);
  for (const char* name : row_names) first_width = std::max(first_width, ImGui::CalcTextSize(name).x + 8.0f);
  if (!ImGui::BeginTable(id, 3, ImGuiTableFlags_SizingStretchSame)) return false;
  ImGui::TableSetupColumn(first_header, ImGuiTableColumnFlags_WidthFixed, first_width);
  // Controller bindings (chords, stick directions) run longer than keys: their column is wider.
  ImGui::TableSetupColumn("Keyboard / Mouse", ImGuiTableColumnFlags_WidthStretch, 1.0f);
  ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthStretch, 1.25f);
  ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
  ImGui::PushStyleColor(ImGuiCol_Text, palette.text_dim);
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(first_header);
  // A narrow column takes the short header rather than running into its neighbour.
  for (const auto& [name, short_name] : {std::pair{"Keyboard / Mouse", "Keyboard"}, std::pair{"Controller", "Pad"}}) {
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(ImGui::CalcTextSize(name).x <= ImGui::GetContentRegionAvail().x ? name : short_name);
  }
  ImGui::PopStyleColor();
  return true;
}

}  // namespace

bool button_binding_table(InputSystem& input) {
  bool used_key = false;
  const bool any_capture = input.remapping();
  const std::optional<GbaButton> capturing = input.capturing_button();
  std::vector<const char*> names;
  for (GbaButton button : table_order) names.push_back(button_name(button));
  if (!begin_table("bindings", "GBA button", names)) return false;
  for (GbaButton button : table_order) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(button_name(button));
    for (int column : {column_keyboard, column_controller}) {
      ImGui::TableNextColumn();
      const CaptureClass cls = column == column_keyboard ? CaptureClass::keyboard : CaptureClass::controller;
      const bool here = capturing && *capturing == button && input.capture_class() == cls;
      const std::string label =
          std::string(button_name(button)) + (column == column_keyboard ? " keyboard" : " controller");
      const CellResult cell = binding_cell(input.button_text(button, column), here, any_capture, label);
      if (cell.activated && !any_capture) input.start_remap_button(button, cls);
      if (cell.cleared) {
        input.clear_button(button, column);
        used_key = true;
      }
    }
  }
  ImGui::EndTable();
  return used_key;
}

bool shortcut_binding_table(InputSystem& input) {
  bool used_key = false;
  const bool any_capture = input.remapping();
  const std::optional<HotkeyAction> capturing = input.capturing_hotkey();
  std::vector<const char*> names;
  for (HotkeyAction action : shortcut_rows) names.push_back(action_display_name(action));
  if (!begin_table("shortcuts", "Action", names)) return false;
  for (HotkeyAction action : shortcut_rows) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(action_display_name(action));
    for (int column : {column_keyboard, column_controller}) {
      ImGui::TableNextColumn();
      const CaptureClass cls = column == column_keyboard ? CaptureClass::keyboard : CaptureClass::controller;
      const bool here = capturing && *capturing == action && input.capture_class() == cls;
      const std::string label =
          std::string(action_display_name(action)) + (column == column_keyboard ? " keyboard" : " controller");
      const CellResult cell = binding_cell(input.hotkey_text(action, column), here, any_capture, label);
      if (cell.activated && !any_capture) input.start_capture_hotkey(action, cls);
      if (cell.cleared) {
        input.clear_hotkey(action, column);
        used_key = true;
      }
    }
  }
  ImGui::EndTable();
  return used_key;
}

std::string fit_binding_text(const std::string& full_text, float width,
                             const std::function<float(const std::string&)>& width_of) {
  if (width_of(full_text) <= width) return full_text;
  // "Back Button + Right Bumper" reads as well as "Back + Right Bumper" in a controller's column.
  std::string text = full_text;
  for (std::size_t at; (at = text.find(" Button")) != std::string::npos;) text.erase(at, 7);
  if (width_of(text) <= width) return text;
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(", ", start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  const auto more = [&](std::size_t kept) {
    return kept < parts.size() ? " +" + std::to_string(parts.size() - kept) : std::string();
  };
  std::string kept_text = parts.front();
  for (std::size_t kept = 1; kept < parts.size(); ++kept) kept_text += ", " + parts[kept];
  for (std::size_t kept = parts.size() - 1; kept >= 1; --kept) {
    kept_text.resize(kept_text.rfind(", "));
    if (width_of(kept_text + more(kept)) <= width) return kept_text + more(kept);
  }
  return fit_title(parts.front(), width - width_of(more(1)), width_of) + more(1);
}

RumbleStrength test_rumble_strength(int percent) {
  const double strength = clamped(settings::rumble_strength, percent) / 100.0;
  return {static_cast<std::uint16_t>(std::lround(strength * 0.95 * 65535.0)),
          static_cast<std::uint16_t>(std::lround(strength * 0.55 * 65535.0))};
}

}  // namespace quillmere
