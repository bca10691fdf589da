// PLACEHOLDER: a plain window until the settings menu with its pages lands.
#include "app/settings_menu.h"

#include <imgui.h>

namespace quillmere {

void SettingsMenu::open(const std::string& page) {
    open_ = true;
    if (!page.empty()) requested_page_ = page;
}

void SettingsMenu::close() { open_ = false; }

bool SettingsMenu::handle_key(const SDL_KeyboardEvent&) { return false; }

void SettingsMenu::draw() {
    if (!open_) return;
    const ImGuiViewport* view = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse);
    if (!requested_page_.empty()) ImGui::Text("Page: %s", requested_page_.c_str());
    if (ImGui::Button("Close")) close();
    if (quit_action_ && ImGui::Button("Quit to launcher")) quit_action_();
    if (exit_action_ && ImGui::Button("Quit")) exit_action_();
    ImGui::End();
}

}  // namespace quillmere
