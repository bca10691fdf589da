#include "ui/menu_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace quillmere {

namespace {
PanelState* recording = nullptr;
bool section_open = false;
}  // namespace

void begin_page_controls(PanelState& state) {
    recording = &state;
    state.page_controls.clear();
    section_open = false;
}

void end_page_controls() {
    end_menu_sections();
    recording = nullptr;
}

void note_control(const char* label) {
    if (!recording) return;
    const ImGuiID id = ImGui::GetItemID();
    if (id == 0) return;
    recording->page_controls.push_back({id, label});
    if (recording->focus_page_request && !(ImGui::GetItemFlags() & ImGuiItemFlags_Disabled)) {
        recording->focus_page_request = false;
        ImGui::FocusItem();
        ImGui::SetNavCursorVisible(true);
    }
}

bool menu_toggle(const char* label, bool* value) {
    const bool changed = ImGui::Checkbox(label, value);
    note_control(label);
    return changed;
}

bool menu_button(const char* label) {
    const bool pressed = ImGui::Button(label);
    note_control(label);
    return pressed;
}

bool menu_radio(const char* label, bool active) {
    const bool pressed = ImGui::RadioButton(label, active);
    note_control(label);
    return pressed;
}

void menu_section(const char* title) {
    end_menu_sections();
    ImGui::SeparatorText(title);
    section_open = true;
}

void end_menu_sections() {
    if (!section_open) return;
    section_open = false;
    ImGui::Dummy(ImVec2(0, 4));
}

void menu_help(const std::string& text) {
    if (text.empty()) return;
    ImGui::SameLine();
    ImGui::TextDisabled("(?)");
    if (ImGui::BeginItemTooltip()) {
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}

void menu_note(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

}  // namespace quillmere
