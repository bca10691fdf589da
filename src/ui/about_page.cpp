// The About page: name and version, the project's address and the three licence texts.
#include "ui/menu_widgets.h"
#include "ui/settings_panel.h"
#include "ui/theme.h"

#include "build_config.h"
#include "build_version.h"
#include "main/licenses.h"

#include <imgui.h>

#include <string_view>

namespace quillmere {

namespace {

// The title is the header's label, the name passed to note_control and the id scope of the text
// box, so sections on one page need different titles. A closed section returns before anything is
// pushed, which keeps the pushes and pops balanced.
void licence_section(const char* title, const char* embedded) {
  const bool open = ImGui::CollapsingHeader(title);
  note_control(title);
  if (!open) return;
  const std::string_view text = licenses::text(embedded);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, palette.surface);
  // Its own id: the header already uses the title's, and two items sharing one confuse the focus.
  ImGui::PushID(title);
  // Width 0 takes the room that is left. The height is computed before the small font is pushed,
  // so it follows the page's font: at size 20 the box is 320 pixels high.
  ImGui::BeginChild("text", ImVec2(0, ImGui::GetFontSize() * 16.0f), ImGuiChildFlags_Borders,
                    ImGuiWindowFlags_HorizontalScrollbar);
  push_font(small_font());
  // With an explicit end pointer the text needs no terminating zero.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopFont();
  ImGui::EndChild();
  ImGui::PopID();
  ImGui::PopStyleColor();
}

}  // namespace

std::string project_page_address() {
  return std::string("https://") + build::github_web_host + "/" + build::github_owner + "/" + build::github_repository;
}

void SettingsPanel::about_page() {
  const std::string name = std::string("Quillmere ") + build::version;
  menu_section(name.c_str());
  menu_small_text(
      "An unofficial project. Quillmere is made by fans and is not affiliated with, endorsed by or "
      "connected to the makers or publishers of the game.",
      palette.text_dim);
  const std::string address = project_page_address();
  if (ImGui::TextLink(address.c_str())) host_.open_url(address);
  note_control(address.c_str());
  // The tooltip belongs to the last item submitted, so no other widget may come between it and the
  // link.
  ImGui::SetItemTooltip("Open in your browser");
  menu_section("Licenses");
  licence_section("Quillmere license (MIT)", licenses::program);
  licence_section("Third-party notices", licenses::third_party);
  licence_section("DM Sans font license (SIL OFL 1.1)", licenses::fonts);
}

}  // namespace quillmere
