/*
 * Asks the player what to do when ending the game would lose progress, and reports the answer for
 * that frame without acting on it. unsaved_ending_words picks the wording for the ending, and
 * draw_unsaved_quit_dialog builds the modal popup from it and from the caller's view. The caller
 * passes open_now to open it, then keeps calling each frame with the current status.
 */
#include "ui/unsaved_quit_dialog.h"

#include "ui/save_widgets.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <imgui.h>

namespace quillmere {
namespace {

// One popup whatever its title says.
constexpr const char* popup_id = "###unsaved-progress";
// The popup sizes itself to its content, so this wrap width is what bounds it.
constexpr float text_width = 520.0f;

}  // namespace

// The pointers are to string literals and stay valid. A missing note is "" and not null, because
// the dialog reads its first character. quit shares the return after the switch.
UnsavedEndingWords unsaved_ending_words(UnsavedEnding ending) {
  constexpr const char* restart_loses = "Restarting now loses the progress made since the save was last written.";
  switch (ending) {
    case UnsavedEnding::quit: break;
    case UnsavedEnding::restart:
      return {"Restart without saving?", restart_loses, "Go back", "Restart anyway", "Restart", "", "restarting"};
    case UnsavedEnding::hardcore_restart:
      return {"Restart without saving?",
              restart_loses,
              "Go back",
              "Restart anyway",
              "Restart",
              "Going back leaves hardcore mode off.",
              "restarting for hardcore mode"};
    case UnsavedEnding::change_rom:
      return {"Change the ROM without saving?",
              "Changing the ROM now loses the progress made since the save was last written.",
              "Go back",
              "Change anyway",
              "Change ROM",
              "",
              "changing the ROM"};
    case UnsavedEnding::import_save:
      return {"Import without saving?",
              "Importing now loses the progress made since the save was last written.",
              "Go back",
              "Import anyway",
              "Import",
              "",
              "importing a save"};
  }
  return {"Quit without saving?",
          "Quitting now loses the progress made since the save was last written.",
          "Keep playing",
          "Quit anyway",
          "Quit",
          "",
          "quitting"};
}

UnsavedQuitFrame draw_unsaved_quit_dialog(bool open_now, const UnsavedQuitView& view) {
  const UnsavedEndingWords words = unsaved_ending_words(view.ending);
  // Dear ImGui takes the ID from "###" onward, so the name with a heading and the bare popup_id
  // passed to OpenPopup are the same popup.
  const std::string popup_name = std::string(words.heading) + popup_id;
  if (open_now) ImGui::OpenPopup(popup_id);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(popup_name.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return {};
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_width);
  ImGui::PushFont(semibold_font());
  colored_text(palette.error, view.title);
  ImGui::PopFont();
  ImGui::TextUnformatted(view.detail.c_str());
  ImGui::Dummy(ImVec2(0, 4));
  if (view.exported) {
    ImGui::TextUnformatted(
        "Your progress is in the file you chose; import it from the Saves section of the Game "
        "page when the save folder can be written again.");
  } else {
    colored_text(palette.warning, words.loses);
  }
  if (*words.back_note) ImGui::TextUnformatted(words.back_note);
  if (!view.status.empty()) colored_text(view.status_error ? palette.error : palette.success, view.status);
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, 6));

  UnsavedQuitChoice choice = UnsavedQuitChoice::none;
  // The highlighted button is the advisable one: trying again at first, going on once the progress
  // has been exported.
  if (page_button("Try again", {}, view.exported ? ButtonStyle::secondary : ButtonStyle::primary))
    choice = UnsavedQuitChoice::retry;
  // The popup's first frames measure it and then move the keyboard focus into it; keys sent before
  // the focus reaches a button would go nowhere.
  const bool taking_keys = ImGui::IsWindowFocused() && ImGui::IsItemFocused();
  same_line_if_fits(page_button_width("Export the save..."));
  if (page_button("Export the save...", {})) choice = UnsavedQuitChoice::export_elsewhere;
  same_line_if_fits(page_button_width(words.back));
  if (page_button(words.back, {}) || cancel_key_pressed()) choice = UnsavedQuitChoice::keep_playing;
  const char* quit_label = view.exported ? words.after_export : words.anyway;
  same_line_if_fits(page_button_width(quit_label));
  if (page_button(quit_label, {}, view.exported ? ButtonStyle::primary : ButtonStyle::secondary))
    choice = UnsavedQuitChoice::quit_anyway;
  // A retry or an export leaves the popup open, so its outcome can appear as the status in a later
  // frame.
  if (choice == UnsavedQuitChoice::keep_playing || choice == UnsavedQuitChoice::quit_anyway) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return {choice, taking_keys};
}

}  // namespace quillmere
