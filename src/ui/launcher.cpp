/*
 * Draws the first-run and launcher windows afresh on each frame and turns clicks into a
 * LauncherAction for the caller. The views passed in hold what is shown; what survives between
 * frames here is keyboard focus, tracked by one DefaultFocus per window. Within a frame the order
 * matters: before_primary comes right before the first button, after_button right after each
 * button, and end_frame after the last. The label and text helpers do no drawing, so their results
 * depend only on their arguments, the palette and the build's version.
 */
#include "ui/launcher.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "build_version.h"
#include "rom/rom_header.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace quillmere {
namespace {

constexpr float primary_height = 50.0f;
constexpr float secondary_height = 44.0f;

// Backspace or the controller's right face button sends the focus to "Quit".
bool wants_quit_focus() {
  // The false argument turns off key repeat, so holding the key asks for the focus once rather
  // than on each repeat.
  return ImGui::IsKeyPressed(ImGuiKey_Backspace, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false);
}

// The primary button takes the focus whenever none of the window's buttons had it in the last frame
// (the window just appeared, or the button that had it is gone because the buttons changed).
class DefaultFocus {
 public:
  // Must run directly before the primary button is drawn, because SetKeyboardFocusHere acts on the
  // next item. A true argument means the focus is wanted elsewhere, so the primary button does not
  // claim it.
  void before_primary(bool other_focus_requested) {
    if (!other_focus_requested && (!focused_last_frame_ || !ImGui::IsAnyItemFocused())) ImGui::SetKeyboardFocusHere();
    // Cleared only after the decision above; the after_button calls that follow then collect this
    // frame's answer.
    focused_ = false;
  }
  // IsItemFocused speaks of the item drawn last, so a call placed after some other widget would
  // test the wrong one. Once a button has the focus, later buttons cannot reset the flag.
  void after_button() { focused_ = focused_ || ImGui::IsItemFocused(); }
  void end_frame() { focused_last_frame_ = focused_; }
  bool focused_last_frame() const { return focused_last_frame_; }

 private:
  bool focused_ = false;
  bool focused_last_frame_ = false;
};
// Separate trackers, so focus held in one window does not count as focus in the other when they
// change places.
DefaultFocus first_run_focus;
DefaultFocus launcher_focus;

void wrapped_text(const std::string& text, const ImVec4& colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  // The text goes in as an argument, not as the format, so a "%" in a message or file name is
  // shown literally.
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
}

// Leaves 40 pixels of the display's width free: with most = 560, a 500-wide display gives 460 and
// a 1280-wide one gives 560.
float window_width(float most) { return std::min(ImGui::GetIO().DisplaySize.x - 40.0f, most); }

// Walks PATH entry by entry: "/usr/bin:/bin" tests /usr/bin/zenity, then /bin/zenity. Empty
// entries are skipped, and a match means only that the name exists, not that it can be run.
bool on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // The overload taking an error code reports a folder that cannot be examined as no match
    // instead of throwing.
    std::error_code error;
    if (!folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / program, error)) return true;
    // Without a colon, substr above already took the whole rest, so this was the last entry.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

// The footer: the ROM check's dot and words on the left, the save age and version on the right.
void footer(const RomCheckLabel& check, const std::string& right_text) {
  ImGui::Dummy(ImVec2(0.0f, 2.0f));
  ImGui::PushStyleColor(ImGuiCol_Separator, palette.border);
  ImGui::Separator();
  ImGui::PopStyleColor();
  ImGui::Dummy(ImVec2(0.0f, 4.0f));

  push_font(small_font());
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float line = ImGui::GetTextLineHeight();
  // The draw list paints without moving the layout cursor, hence the explicit shift of 12 below:
  // the dot is 7 wide, which leaves a gap of 5 before the words.
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(start.x + 3.5f, start.y + line * 0.5f), 3.5f,
                                              ImGui::GetColorU32(check.colour));
  ImGui::PushStyleColor(ImGuiCol_Text, palette.text_muted);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 12.0f);
  ImGui::TextUnformatted(check.text);
  // Measured while the small font is still pushed; after PopFont the width would belong to another
  // font and the text would miss the right edge.
  const float right_width = ImGui::CalcTextSize(right_text.c_str()).x;
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - right_width);
  ImGui::TextUnformatted(right_text.c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

}  // namespace

RomCheckLabel rom_check_label(bool unpinned) {
  if (unpinned) return {"ROM accepted by its header (fingerprint not pinned yet)", palette.warning};
  return {"ROM verified", palette.success};
}

std::vector<LauncherButton> launcher_buttons(bool game_paused, int latest_slot) {
  // A paused game is tested first, so it hides Continue even when a save state exists.
  if (game_paused) {
    return {{"Resume", icon_play, LauncherAction::resume}, {"Restart", icon_restart, LauncherAction::restart}};
  }
  if (latest_slot >= 1) {
    return {{"Continue", icon_play, LauncherAction::continue_latest},
            {"Play from the title screen", icon_restart, LauncherAction::play_from_title}};
  }
  return {{"Play", icon_play, LauncherAction::play}};
}

std::string save_age_text(std::int64_t saved_at, std::int64_t now) {
  // Ages under a minute end here, so the counts below are at least 1. Division rounds down: 119
  // seconds is "1 minute ago", 3599 is "59 minutes ago" and 86400 is "1 day ago".
  if (saved_at <= 0 || saved_at > now || now - saved_at < 60) return "just now";
  const std::int64_t age = now - saved_at;
  std::int64_t count = 0;
  const char* unit = "";
  if (age < 3600) {
    count = age / 60, unit = "minute";
  } else if (age < 86400) {
    count = age / 3600, unit = "hour";
  } else {
    count = age / 86400, unit = "day";
  }
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s") + " ago";
}

std::string footer_right_text(bool game_paused, int latest_slot, std::int64_t saved_at, std::int64_t now) {
  const std::string version = std::string("v") + build::version;
  if (game_paused || latest_slot < 1) return version;
  return "Saved " + save_age_text(saved_at, now) + "  \u00B7  " + version;
}

LauncherAction draw_first_run_window(const FirstRunView& view) {
  LauncherAction chosen = LauncherAction::none;
  centered_window("##firstrun", window_width(560.0f));
  // Read once before the buttons, because two places need the same answer: the primary button
  // gives way, and "Quit" further down takes the focus.
  const bool focus_quit = wants_quit_focus();

  draw_logo();
  const std::string heading = std::string(supported_game_name) + ", native on your computer";
  centered_text(heading.c_str(), small_font(), palette.text_dim);
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  ImGui::TextWrapped("To play, choose your own copy of the game: a ROM file dumped from your cartridge of %s.",
                     std::string(supported_release_name).c_str());
  push_font(small_font());
  wrapped_text("Quillmere only remembers where the file is. It never copies, uploads or changes it.", palette.text_dim);
  ImGui::PopFont();
  ImGui::Dummy(ImVec2(0.0f, 8.0f));

  first_run_focus.before_primary(focus_quit);
  if (theme_button("Choose ROM...", ImVec2(0.0f, primary_height), ButtonStyle::primary, icon_folder_open)) {
    chosen = LauncherAction::choose_rom;
  }
  first_run_focus.after_button();
  if (!view.rom_message.empty()) wrapped_text(view.rom_message, palette.error);
  if (!view.file_dialog_available) {
    push_font(small_font());
    wrapped_text(
        "This system offers no file dialog. Drop the ROM file onto this window, or start Quillmere with "
        "its path: quillmere --select-rom /path/to/your-rom.gba",
        palette.warning);
    ImGui::PopFont();
  }

  if (focus_quit) ImGui::SetKeyboardFocusHere();
  if (theme_button("Quit", ImVec2(0.0f, secondary_height), ButtonStyle::secondary, icon_quit)) {
    chosen = LauncherAction::quit;
  }
  first_run_focus.after_button();
  first_run_focus.end_frame();
  ImGui::End();
  return chosen;
}

LauncherAction draw_launcher_window(const LauncherView& view) {
  LauncherAction chosen = LauncherAction::none;
  centered_window("##launcher", window_width(460.0f));
  // With a popup open, the key press is left to the popup and "Quit" does not ask for the focus.
  const bool focus_quit = !view.popup_open && wants_quit_focus();

  draw_logo();
  centered_text(std::string(supported_release_name).c_str(), small_font(), palette.text_dim);
  ImGui::Dummy(ImVec2(0.0f, 6.0f));

  const std::vector<LauncherButton> buttons = launcher_buttons(view.game_paused, view.latest_slot);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const bool primary = i == 0;
    // An open popup (the update popup) keeps the focus: taking it back would close the popup.
    if (primary) launcher_focus.before_primary(focus_quit || view.popup_open);
    if (theme_button(buttons[i].label, ImVec2(0.0f, primary ? primary_height : secondary_height),
                     primary ? ButtonStyle::primary : ButtonStyle::secondary, buttons[i].icon)) {
      chosen = buttons[i].action;
    }
    launcher_focus.after_button();
  }

  // Two buttons and the gap between them fill the row: 440 available with a spacing of 8 gives 216
  // each.
  const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
  if (theme_button("Settings", ImVec2(half, secondary_height), ButtonStyle::secondary, icon_settings)) {
    chosen = LauncherAction::settings;
  }
  launcher_focus.after_button();
  ImGui::SameLine();
  if (focus_quit) ImGui::SetKeyboardFocusHere();
  if (theme_button("Quit", ImVec2(half, secondary_height), ButtonStyle::secondary, icon_quit)) {
    chosen = LauncherAction::quit;
  }
  launcher_focus.after_button();

  if (!view.rom_message.empty()) wrapped_text(view.rom_message, palette.error);
  if (!view.timed_notice.empty()) wrapped_text(view.timed_notice, palette.warning);
  if (view.update_notice) {
    view.update_notice();
    launcher_focus.after_button();  // the notice's button keeps the focus it was given
  }
  // Latches the result once the last button, the notice's included, has been counted;
  // launcher_took_keys reads this value until the next launcher frame.
  launcher_focus.end_frame();

  footer(rom_check_label(view.rom_unpinned),
         footer_right_text(view.game_paused, view.latest_slot, view.latest_saved_at, view.now));
  ImGui::End();
  return chosen;
}

bool launcher_took_keys() { return launcher_focus.focused_last_frame(); }

// Either way of showing a dialog is enough, so the order of the tests does not affect the answer.
// The portal counts only with a session bus address set and its program in one of two usual
// folders; nothing is started, so this remains an estimate.
bool file_dialog_likely_available() {
  // SDL asks the desktop portal over the session bus first and falls back to zenity.
  if (on_path("zenity")) return true;
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
  std::error_code error;
  for (const char* portal : {"/usr/libexec/xdg-desktop-portal", "/usr/lib/xdg-desktop-portal"}) {
    if (std::filesystem::exists(portal, error)) return true;
  }
  return false;
}

}  // namespace quillmere
