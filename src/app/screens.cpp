// The first-run window and the launcher: what App hands them to show, and carrying out the choice.
#include "app/app.h"

#include "ui/launcher.h"
#include "update/update_page.h"

#include <imgui.h>

#include <cstdio>
#include <ctime>

namespace quillmere {

void App::draw_first_run() {
  FirstRunView view;
  view.rom_message = rom_message_;
  view.file_dialog_available = file_dialog_offered_ && !file_dialog_failed_;
  switch (draw_first_run_window(view)) {
    case LauncherAction::choose_rom: open_rom_dialog(); break;
    case LauncherAction::quit: quit(); break;
    default: break;
  }
}

void App::draw_launcher() {
  LauncherView view;
  view.game_paused = game_paused();
  if (StateSlots* slots = session_->slots(); slots && slots->latest_slot() >= 1) {
    view.latest_slot = slots->latest_slot();
    view.latest_saved_at = std::int64_t(slots->slot_info(view.latest_slot).saved_at);
  }
  view.now = std::int64_t(std::time(nullptr));
  view.rom_unpinned = session_->rom_chosen() && session_->rom().unpinned;
  view.rom_message = rom_message_;
  if (SDL_GetTicksNS() < timed_notice_.expires_ns) view.timed_notice = timed_notice_.text;
  view.popup_open = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);
  if (updater_) view.update_notice = [this] { update::launcher_update_notice(*updater_, config_); };
  const LauncherAction action = draw_launcher_window(view);
  // Said each time the launcher has the keys again (shown anew, or a popup above it closed), so a
  // test drives it without guessing when its keys arrive.
  if (options_.verbose && launcher_took_keys() && !launcher_took_keys_)
    std::fprintf(stderr, "quillmere: the launcher has the keyboard focus\n");
  launcher_took_keys_ = launcher_took_keys();
  switch (action) {
    case LauncherAction::resume:
    case LauncherAction::play: start_game(); break;
    case LauncherAction::restart:
    case LauncherAction::play_from_title: restart_game(); break;
    case LauncherAction::continue_latest: session_->load_slot(view.latest_slot); break;
    case LauncherAction::settings: menu_.open(); break;
    case LauncherAction::quit: quit(); break;
    default: break;
  }
}

}  // namespace quillmere
