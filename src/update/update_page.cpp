/*
 * Draws the update interface with Dear ImGui: the settings tab, the launcher's notice with its
 * popup, and the toast. These functions run once per frame; each takes a snapshot of the updater's
 * status, draws from it, and turns button presses into calls on the Updater or writes to the
 * settings. update_panel is the part shared by tab and popup. What must last between frames and
 * isn't in the status, such as the last install error, lives in the one PageState behind page().
 */
#include "update/update_page.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstdio>

#include "base/sentence.h"
#include "storage/config.h"
#include "storage/settings_registry.h"
#include "ui/menu_widgets.h"
#include "ui/theme.h"
#include "ui/toasts.h"
#include "ui/widgets.h"
#include "update/release.h"
#include "update/release_notes.h"
#include "update/updater.h"

namespace quillmere::update {

namespace {

constexpr ImVec4 error_colour = rgb(0xF87171);
constexpr ImVec4 gold = rgb(0xF7BE28);
constexpr ImVec4 heading_orange = rgb(0xF06E04);

// The interface's own record for the whole run.
struct PageState {
  // Set by the notice's button and cleared as soon as the popup is opened.
  bool open_popup = false;
  // Kept in memory only, so a version may be announced again in the next run.
  std::string last_announced;
  // Called after a successful install; may be empty.
  std::function<void()> exit_hook;
  // A failed install is reported by return value to restart_and_update, which keeps the text here
  // so later frames can show it. A new download or check, or a successful install, clears it.
  std::string install_error;
};

PageState& page() {
  static PageState state;
  return state;
}

// A button as wide as its label and a frame high.
ImVec2 button_size(const char* label) { return ImVec2(ImGui::CalcTextSize(label).x + 40.0f, ImGui::GetFrameHeight()); }

// Whether there is a known release to show. A failure counts only if a version and a download had
// been found by then; a failed check has neither and so gets no notes and no page button.
bool in_progress(const UpdateStatus& s) {
  switch (s.phase) {
    case Phase::available:
    case Phase::downloading:
    case Phase::verifying:
    case Phase::ready: return true;
    case Phase::failed: return !s.latest_version.empty() && !s.download_name.empty();
    default: return false;
  }
}

// A message beside an available release stands for a problem: update_panel shows it in red, and
// the install button is left out.
bool installable(const UpdateStatus& s) { return s.can_install_here && !s.download_name.empty() && s.message.empty(); }

// The release's page as a button that opens it, or, when the release names a page anywhere but the
// repository's own, as text the player can read and copy.
void release_page_button(const UpdateStatus& s, const char* label) {
  const std::string url = s.release_page.empty() ? latest_release_page() : s.release_page;
  if (!opens_in_browser(url)) {
    menu_note(("Release page (not opened here): " + url).c_str());
    return;
  }
  if (theme_button(label, button_size(label), ButtonStyle::secondary)) SDL_OpenURL(url.c_str());
}

// 1572864 bytes give "1.5 MB". The largest 64-bit size gives 19 characters, well within the
// buffer.
std::string megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
  return text;
}

void phase_line(const UpdateStatus& s) {
  // snprintf cuts a longer text to fit. The version comes from outside, so it is passed on through
  // "%s" and not as a format, where a "%" in it would be interpreted.
  char line[512];
  switch (s.phase) {
    case Phase::not_checked: menu_note("Not checked yet."); break;
    case Phase::checking: ImGui::TextUnformatted("Checking for updates..."); break;
    case Phase::up_to_date:
      std::snprintf(line, sizeof line, "You have the latest version (%s).", s.current_version.c_str());
      ImGui::TextWrapped("%s", line);
      break;
    case Phase::available:
      std::snprintf(line, sizeof line, "Quillmere %s is available. You have %s.", s.latest_version.c_str(),
                    s.current_version.c_str());
      menu_coloured_text(gold, line);
      break;
    case Phase::downloading: {
      std::snprintf(line, sizeof line, "Downloading Quillmere %s...", s.latest_version.c_str());
      ImGui::TextWrapped("%s", line);
      // A negative progress means unknown; otherwise it is a fraction of the whole.
      if (s.progress < 0) {
        // Unknown progress: an endless bar that keeps moving.
        ImGui::ProgressBar(-1.0f * static_cast<float>(ImGui::GetTime()), ImVec2(-1, 0), "");
      } else {
        // Progress 0.25 of 41943040 bytes shows "10.0 MB of 40.0 MB". With no size the overlay is
        // an empty text, because a null one would make ImGui write a percentage.
        const std::string overlay = s.download_size > 0 ? megabytes(s.progress * static_cast<double>(s.download_size)) +
                                                              " of " + megabytes(static_cast<double>(s.download_size))
                                                        : "";
        ImGui::ProgressBar(static_cast<float>(s.progress), ImVec2(-1, 0), overlay.c_str());
      }
      break;
    }
    case Phase::verifying: ImGui::TextUnformatted("Checking the download..."); break;
    case Phase::ready:
      std::snprintf(line, sizeof line, "Quillmere %s is downloaded and verified.", s.latest_version.c_str());
      ImGui::TextWrapped("%s", line);
      menu_note(
          "Quillmere saves your game, then restarts as the new version. Saves, save states and settings are kept.");
      break;
    case Phase::failed:
      // With a version known the update itself failed, shown in red; otherwise only the check did,
      // which gets a quiet note.
      if (!s.latest_version.empty())
        menu_coloured_text(error_colour, s.message.empty() ? "The update failed." : s.message);
      else menu_note(s.message.empty() ? "Couldn't check for updates right now." : s.message.c_str());
      break;
  }
}

}  // namespace

void set_exit_hook(std::function<void()> hook) { page().exit_hook = std::move(hook); }

// The exit hook runs only after the install has succeeded, so a failure leaves the program running
// with the error kept for the panel. Without a hook, true is returned and nothing here ends the
// program.
bool restart_and_update(Updater& updater) {
  PageState& ui = page();
  std::string error;
  if (!updater.install(error)) {
    ui.install_error = "Couldn't install the update: " + as_sentence(error) + " Nothing was changed.";
    return false;
  }
  ui.install_error.clear();
  if (ui.exit_hook) ui.exit_hook();
  return true;
}

const std::string& last_install_error() { return page().install_error; }

// Skipping a version silences only the "available" notice: a download under way or ready to
// install shows even for a skipped version.
bool launcher_notice_wanted(const UpdateStatus& s, const std::string& skipped) {
  if (s.phase == Phase::available) return skipped != s.latest_version;
  return s.phase == Phase::downloading || s.phase == Phase::verifying || s.phase == Phase::ready;
}

// An empty result means there is nothing to announce, which includes any status marked manual.
std::string version_to_announce(const UpdateStatus& s, const std::string& last_announced) {
  if (s.phase != Phase::available || s.manual || s.latest_version == last_announced) return {};
  return s.latest_version;
}

void release_notes(const std::string& notes, float height) {
  // EndChild must follow whatever BeginChild returns, so its result isn't tested.
  ImGui::BeginChild("##notes", ImVec2(-1, height), ImGuiChildFlags_Borders);
  for (const NoteLine& line : parse_release_notes(notes)) {
    switch (line.kind) {
      case NoteLine::heading:
        push_font(semibold_font());
        menu_coloured_text(heading_orange, line.text);
        ImGui::PopFont();
        break;
      case NoteLine::bullet:
        ImGui::Bullet();
        ImGui::SameLine();
        ImGui::TextWrapped("%s", line.text.c_str());
        break;
      case NoteLine::blank: ImGui::Dummy(ImVec2(0, 4)); break;
      case NoteLine::paragraph: ImGui::TextWrapped("%s", line.text.c_str()); break;
    }
  }
  ImGui::EndChild();
}

// `s` is one copy for the whole frame. A button pressed here may change the updater's state, but
// the text, buttons and notes below still agree with each other; the change shows in the next
// frame.
void update_panel(Updater& updater, Config& config, bool in_popup) {
  const UpdateStatus s = updater.snapshot();
  PageState& ui = page();
  phase_line(s);
  if (s.phase == Phase::available && !s.message.empty()) menu_coloured_text(error_colour, s.message);
  if (!ui.install_error.empty()) menu_coloured_text(error_colour, ui.install_error);
  if (in_progress(s) && !s.can_install_here) menu_note(s.install_problem.c_str());

  auto auto_width = [](const char* label) { return button_size(label); };
  switch (s.phase) {
    case Phase::available: {
      if (installable(s)) {
        if (theme_button("Download and install", auto_width("Download and install"), ButtonStyle::primary)) {
          ui.install_error.clear();
          updater.download();
        }
      }
      const char* page_label = installable(s) ? "View on GitHub" : "Open the download page";
      // Without the install button there is nothing to sit beside, so the page button starts its
      // own line.
      if (installable(s)) same_line_if_fits(auto_width(page_label).x);
      release_page_button(s, page_label);
      // Compared for equality, so a later version is offered again without the setting being
      // reset.
      if (read_setting(config, settings::updates_skip) == s.latest_version) {
        ImGui::SameLine();  // a note wraps by itself
        char text[256];
        std::snprintf(text, sizeof text, "(skipped: you won't be reminded about %s)", s.latest_version.c_str());
        menu_note(text);
      } else {
        same_line_if_fits(auto_width("Skip this version").x);
        if (theme_button("Skip this version", auto_width("Skip this version"), ButtonStyle::quiet)) {
          write_setting(config, settings::updates_skip, s.latest_version);
          // Only the popup can be closed; in the settings tab there is no popup of this panel's
          // own.
          if (in_popup) ImGui::CloseCurrentPopup();
        }
      }
      break;
    }
    case Phase::downloading:
      if (theme_button("Cancel", auto_width("Cancel"), ButtonStyle::secondary)) updater.request_cancel();
      break;
    case Phase::ready:
      // The result can be ignored: on failure install_error is set, and the panel shows it from
      // the next frame.
      if (theme_button("Restart and update", auto_width("Restart and update"), ButtonStyle::primary))
        restart_and_update(updater);
      break;
    case Phase::failed:
      if (theme_button("Try again", auto_width("Try again"), ButtonStyle::primary)) {
        ui.install_error.clear();
        // With the release and its download known, only the download is repeated; after a failed
        // check the check itself starts over.
        if (in_progress(s) && s.can_install_here && !s.download_name.empty()) updater.download();
        else updater.check(true);
      }
      if (in_progress(s)) {
        same_line_if_fits(auto_width("Open the download page").x);
        release_page_button(s, "Open the download page");
      }
      break;
    default: break;
  }

  if (in_progress(s) && has_release_notes(s.release_notes)) {
    ImGui::Spacing();
    ImGui::Text("What's new in %s", s.latest_version.c_str());
    release_notes(s.release_notes, in_popup ? 220.0f : 200.0f);
  }
}

void updates_tab(Updater& updater, Config& config) {
  const UpdateStatus s = updater.snapshot();
  section_heading("Version");
  ImGui::AlignTextToFramePadding();  // level with the button beside it
  ImGui::Text("Quillmere %s", s.current_version.c_str());
  same_line_if_fits(button_size("Check for updates").x);
  // No new check can be started while the updater is busy. EndDisabled must follow in either case.
  ImGui::BeginDisabled(updater.busy());
  if (theme_button("Check for updates", button_size("Check for updates"), ButtonStyle::secondary)) {
    // Otherwise an old install failure would stay on the page beside the new check's result.
    page().install_error.clear();
    updater.check(true);
  }
  ImGui::EndDisabled();
  update_panel(updater, config, false);

  section_heading("Automatic checks");
  bool check = read_setting(config, settings::updates_check);
  if (toggle_switch("Check for updates when Quillmere opens", &check))
    write_setting(config, settings::updates_check, check);
  menu_note(
      "Quillmere asks GitHub whether a newer version is out. Nothing about you, your game or your saves is sent, "
      "and nothing installs without your OK.");
  if (!s.checks_signatures)
    menu_note(
        "This build of Quillmere doesn't check the developers' signature on updates, only their SHA-256 "
        "checksums.");
  end_section();
}

// The popup is drawn outside the notice's condition, so it stays open when the notice disappears,
// for instance when a download fails.
void launcher_update_notice(Updater& updater, Config& config) {
  const UpdateStatus s = updater.snapshot();
  PageState& ui = page();
  if (launcher_notice_wanted(s, read_setting(config, settings::updates_skip))) {
    const bool ready = s.phase == Phase::ready;
    menu_coloured_text(gold, "Quillmere " + s.latest_version + (ready ? " is ready to install" : " is available"));
    ImGui::SameLine();
    if (ImGui::SmallButton(ready ? "Install..." : "Update...")) ui.open_popup = true;
  }
  if (ui.open_popup) {
    // Cleared at once; left set, it would open the popup again in every frame, even after Close.
    ui.open_popup = false;
    ImGui::OpenPopup("Update Quillmere");
  }
  if (ImGui::BeginPopupModal("Update Quillmere", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    // The window sizes itself to its content and so gives wrapped text no width of its own; 32
    // font heights set one.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    update_panel(updater, config, true);
    ImGui::PopTextWrapPos();
    // Closing doesn't cancel anything: a running download goes on, and the notice can open the
    // popup again.
    if (theme_button("Close", ImVec2(120, ImGui::GetFrameHeight()), ButtonStyle::secondary) || cancel_key_pressed())
      ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
}

void update_toast(const Updater& updater, const Config& config) {
  const UpdateStatus s = updater.snapshot();
  PageState& ui = page();
  const std::string version = version_to_announce(s, ui.last_announced);
  if (version.empty()) return;
  // Recorded before the skip test, so a skipped version counts as dealt with too, and the toast
  // isn't posted again in every frame.
  ui.last_announced = version;
  if (read_setting(config, settings::updates_skip) != version)
    post_toast("Update available", "Quillmere " + version + " is out. Open Settings (F1), Updates tab.", nullptr, 0, 0,
               6000, ToastKind::info);
}

}  // namespace quillmere::update
