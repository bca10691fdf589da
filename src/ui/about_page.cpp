// The About page: name and version, the project's address and the three licence texts.
#include "ui/menu_look.h"
#include "ui/menu_widgets.h"
#include "ui/settings_panel.h"

#include "build_config.h"
#include "main/licenses.h"

#include <imgui.h>

#include <string_view>

namespace quillmere {

namespace {

constexpr const char* project_address = "https://github.com/quillmere/Quillmere";

void licence_section(const char* title, const char* embedded) {
    const bool open = ImGui::CollapsingHeader(title);
    note_control(title);
    if (!open) return;
    const std::string_view text = licenses::text(embedded);
    ImGui::BeginChild(title, ImVec2(0, ImGui::GetFontSize() * 16.0f), ImGuiChildFlags_Borders,
                      ImGuiWindowFlags_HorizontalScrollbar);
    if (ImFont* small = menu_look::small_font()) ImGui::PushFont(small);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (menu_look::small_font()) ImGui::PopFont();
    ImGui::EndChild();
}

}  // namespace

void SettingsPanel::about_page() {
    ImGui::Text("Quillmere %s", build::version);
    if (ImFont* small = menu_look::small_font()) ImGui::PushFont(small);
    ImGui::PushStyleColor(ImGuiCol_Text, menu_look::text_dim());
    ImGui::TextWrapped("An unofficial project. Quillmere is made by fans and is not affiliated with, endorsed by "
                       "or connected to the makers or publishers of the game.");
    ImGui::PopStyleColor();
    if (menu_look::small_font()) ImGui::PopFont();
    ImGui::TextLinkOpenURL(project_address);
    note_control(project_address);
    ImGui::SetItemTooltip("Open in your browser");
    ImGui::Spacing();
    licence_section("Quillmere license (MIT)", licenses::program);
    licence_section("Third-party notices", licenses::third_party);
    licence_section("DM Sans font license (SIL OFL 1.1)", licenses::fonts);
}

}  // namespace quillmere
