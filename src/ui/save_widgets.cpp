#include "ui/save_widgets.h"

#include "platform/trash.h"
#include "ui/menu_widgets.h"
#include "ui/theme.h"

#include <SDL3/SDL.h>
#include <imgui_internal.h>

#include <system_error>

namespace quillmere {

void draw_status_line(const StatusLine& status) {
  if (!status.text.empty()) colored_text(status.error ? palette.error : palette.success, status.text);
  // A result that comes while the page is shown scrolls into view: the button that caused it may sit
  // at the page's lower edge, and a refusal the user never sees is as bad as none. A page opened
  // later starts where it always does.
  ImGuiStorage* shown = ImGui::GetStateStorage();
  const ImGuiID text_key = ImGui::GetID("status text");
  const ImGuiID frame_key = ImGui::GetID("status frame");
  const int text_hash = status.text.empty() ? 0 : static_cast<int>(ImHashStr(status.text.c_str()));
  const bool drawn_last_frame = shown->GetInt(frame_key, -1) == ImGui::GetFrameCount() - 1;
  if (drawn_last_frame && text_hash != 0 && shown->GetInt(text_key, 0) != text_hash)
    ImGui::ScrollToItem(ImGuiScrollFlags_KeepVisibleEdgeY);
  shown->SetInt(text_key, text_hash);
  shown->SetInt(frame_key, ImGui::GetFrameCount());
}

void colored_text(const ImVec4& colour, const std::string& text, bool small) {
  if (small) push_font(small_font());
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
  if (small) ImGui::PopFont();
}

float page_button_width(const char* label) {
  // Wide enough for the label, like Dear ImGui's own buttons.
  push_font(semibold_font());
  const float width = ImGui::CalcTextSize(label, nullptr, true).x + 36.0f;
  ImGui::PopFont();
  return width;
}

bool page_button(const char* label, ImVec2 size, ButtonStyle style) {
  if (size.x <= 0.0f) size.x = page_button_width(label);
  if (size.y <= 0.0f) size.y = 36.0f;
  const bool pressed = theme_button(label, size, style);
  note_control(label);
  return pressed;
}

void help_beside_button(const char* text) {
  help_marker(text, 36.0f);
  note_control((std::string("(?) ") + text).c_str(), false);
}

std::string show_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (SDL_OpenURL(folder_url(folder).c_str())) return {};
  // SDL starts xdg-open; a system without it (or without a file manager behind it) gets the path.
  return "Couldn't open the folder. It is " + utf8_path(folder);
}

std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace quillmere
