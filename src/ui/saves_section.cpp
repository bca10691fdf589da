/*
 * Draws the saves folder, the import, export and restore buttons, the status line and two modal
 * popups. A picked file or backup goes to SaveTransfer, which holds it as pending until the
 * confirmation popup calls confirm or cancel. Requests are flags that the popup functions consume
 * when they next run, so both functions have to be called on every draw.
 */
#include "ui/saves_section.h"

#include "storage/battery_transfer.h"
#include "ui/menu_widgets.h"
#include "ui/theme.h"

#include <imgui.h>

#include <utility>

namespace quillmere {

namespace {

const SDL_DialogFileFilter import_filters[] = {{"Game saves", "sav;srm;sa1;dsv"}, {"All files", "*"}};
const SDL_DialogFileFilter export_filters[] = {{"Game save", "sav"}};

constexpr const char* confirm_popup = "Replace your save?";
constexpr const char* backups_popup = "Restore a backup";

}  // namespace

void SavesSection::draw() {
  menu_section("Saves");
  const std::filesystem::path saves = host_.saves_folder ? host_.saves_folder() : std::filesystem::path();
  if (!saves.empty()) ImGui::TextWrapped("%s", utf8_path(saves).c_str());

  // The button stands first in the test so that it is drawn even when there is no folder to open.
  if (page_button("Show save folder", {}) && !saves.empty()) {
    if (const std::string problem = show_folder(saves); !problem.empty()) transfer_.report(problem);
  }

  const std::filesystem::path rom_folder = host_.rom_folder ? host_.rom_folder() : std::filesystem::path();
  ImGui::BeginDisabled(!transfer_.has_rom());
  if (page_button("Import save...", {})) {
    // The callback keeps a bare `this`, so the section must still exist when it runs.
    dialogs_.open_file(host_.window, import_filters, rom_folder,
                       [this](const std::filesystem::path& file) { transfer_.import_file(file); });
  }
  same_line_if_fits(page_button_width("Export save..."));
  if (page_button("Export save...", {})) {
    // With an empty folder the `/` yields just the file name.
    dialogs_.save_file(host_.window, export_filters, rom_folder / "Lanternvale - Ember Chronicle.sav",
                       [this](const std::filesystem::path& file) { transfer_.export_to(file); });
  }
  same_line_if_fits(page_button_width("Restore backup..."));
  if (page_button("Restore backup...", {})) {
    // Listed once on the press; the popup draws from this copy instead of reading the folder each
    // frame.
    backups_ = transfer_.backups();
    backups_request_ = true;
  }
  ImGui::EndDisabled();
  help_beside_button("Imports .sav / .srm battery saves from mGBA, VBA-M, RetroArch and others.");

  draw_status_line(transfer_.status_line());

  draw_confirm_popup();
  draw_backups_popup();
}

void SavesSection::draw_confirm_popup() {
  if (transfer_.take_confirm_request()) ImGui::OpenPopup(confirm_popup);
  if (!ImGui::BeginPopupModal(confirm_popup, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  // A reference to the transfer's own optional: confirm and cancel can empty it, so nothing below
  // the buttons may read through it.
  const auto& pending = transfer_.pending();
  if (!pending) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  ImGui::Text("Use %s as your save?", pending->display_name.c_str());
  ImGui::TextDisabled("%s", pending->description.c_str());
  ImGui::TextUnformatted("Your current save is backed up first (the last 10 are kept).");
  if (transfer_.game_running()) colored_text(palette.warning, "Importing restarts the game; unsaved progress is lost.");
  if (!pending->note.empty()) colored_text(palette.warning, pending->note);
  ImGui::Dummy(ImVec2(0, 4));
  if (page_button("Replace save", {}, ButtonStyle::primary)) {
    // confirm may keep the import pending and ask about unwritten progress. This popup closes
    // either way and opens again only on a new request.
    transfer_.confirm();
    ImGui::CloseCurrentPopup();
  }
  same_line_if_fits(page_button_width("Cancel"));
  if (page_button("Cancel", {}) || cancel_key_pressed()) {
    transfer_.cancel();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void SavesSection::draw_backups_popup() {
  if (std::exchange(backups_request_, false)) ImGui::OpenPopup(backups_popup);
  if (!ImGui::BeginPopupModal(backups_popup, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  if (backups_.empty()) ImGui::TextUnformatted("No backups yet. One is made every time a save is replaced.");
  bool chosen = false;
  for (const std::filesystem::path& backup : backups_) {
    // The file name after "##" keeps the button ids apart when two backups show the same date.
    const std::string label = backup_date_label(backup) + "##" + utf8_path(backup.filename());
    if (page_button(label.c_str(), ImVec2(320, 36))) {
      // draw_confirm_popup has already run this frame, so the confirmation opens on the next draw,
      // after this popup has closed. If the backup could not be read, only the status line
      // changes.
      transfer_.restore_backup(backup);
      chosen = true;
    }
  }
  if (page_button("Cancel", {}) || cancel_key_pressed() || chosen) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace quillmere
