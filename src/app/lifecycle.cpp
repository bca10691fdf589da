// How a game begins, pauses for the launcher, restarts and ends, which ROM is chosen, and what the
// program shows right after it opens.
#include "app/app.h"

#include "app/session_hotkeys.h"
#include "rom/rom_check.h"
#include "session/slot_rules.h"
#include "storage/settings_registry.h"
#include "ui/file_dialogs.h"
#include "ui/toasts.h"

#include <cstdio>

namespace quillmere {
namespace {

constexpr double bios_notice_seconds = 6.0;
constexpr double start_caption_seconds = 3.0;

void SDLCALL rom_dialog_answered(void* userdata, const char* const* files, int) {
  // SDL answers on its own thread: store the choice under the mutex for the loop. No list at all
  // means the dialog could not be shown (an empty list: the player cancelled).
  auto* app = static_cast<App*>(userdata);
  if (!files) app->file_dialog_failed();
  else if (files[0]) app->post_chosen_rom(std::filesystem::path(files[0]));
}

}  // namespace

void App::start_game() {
  if (!session_->rom_chosen() && !options_.test_pattern) return;
  if (session_->rom_chosen()) session_->start();
  mode_ = ScreenMode::game;
  audio_output_.clear();
  presenter_->apply_settings();
  if (input_) input_->reload();
  show_caption("F1 or Esc: settings menu", start_caption_seconds);
  menu_.set_quit_action([this] { quit_to_launcher(); });
}

void App::quit_to_launcher() {
  if (input_) input_->turn_off_fast_forward_toggle();
  menu_.close();
  session_->pause_for_launcher();
  menu_.set_quit_action({});
  mode_ = ScreenMode::launcher;
}

void App::restart_game() {
  end_game_then(UnsavedEnding::restart, [this](UnwrittenProgress unwritten) {
    if (session_->end_game(unwritten)) start_game();
  });
}

void App::rom_chosen() {
  menu_.set_quit_action({});
  mode_ = ScreenMode::launcher;
  start_attract();
}

void App::start_attract() {
  if (!session_->rom_chosen() || options_.test_pattern) return;
  // The launcher's machine says why a named BIOS was not used in the launcher's notice line.
  if (const std::string message = session_->start_attract(); !message.empty())
    set_timed_notice(message, bios_notice_seconds);
}

void App::restore_saved_rom() {
  const std::string stored = read_setting(config_, settings::rom_path);
  if (stored.empty()) return;
  const RomVerdict verdict = check_rom(std::filesystem::path(std::u8string(stored.begin(), stored.end())));
  if (!verdict.ok) {
    rom_message_ = verdict.message;
    return;
  }
  // A missing "rom.sha1" counts as a match.
  if (config_.get(settings::rom_sha1.key, verdict.image.sha1) != verdict.image.sha1) {
    rom_message_ = "The saved ROM changed since it was chosen. Please choose it again.";
    return;
  }
  session_->choose_rom(verdict);
  mode_ = ScreenMode::launcher;
}

bool App::apply_rom_choice(const std::filesystem::path& path) {
  const RomVerdict verdict = check_rom(path);
  if (!verdict.ok) {
    rom_message_ = verdict.message;
    return false;
  }
  const std::u8string absolute = verdict.path.u8string();
  if (path_has_line_break(std::string(absolute.begin(), absolute.end()))) {
    rom_message_ = path_with_line_break;
    return false;
  }
  rom_message_.clear();
  end_game_then(UnsavedEnding::change_rom, [this, verdict](UnwrittenProgress unwritten) {
    // The game being left is saved among the old ROM's slots, which then make way for the new ROM's.
    if (!options_.test_pattern) session_->auto_save_state();
    if (!session_->choose_rom(verdict, unwritten)) return;
    remember_rom(verdict);
    rom_chosen();
  });
  return true;
}

bool App::remember_rom(const RomVerdict& verdict) {
  const std::u8string absolute = verdict.path.u8string();
  const std::string text(absolute.begin(), absolute.end());
  if (path_has_line_break(text)) {
    rom_message_ = path_with_line_break;
    return false;
  }
  // One write for both, as --prepare stores them.
  config_.apply({{settings::rom_path.key, text}, {settings::rom_sha1.key, verdict.image.sha1}});
  return true;
}

void App::open_rom_dialog() {
  static const SDL_DialogFileFilter filters[] = {{"Game Boy Advance ROM", "gba"}, {"All files", "*"}};
  const std::string folder =
      session_->rom_chosen() ? dialog_folder_location(session_->rom_path().parent_path()) : std::string();
  SDL_ShowOpenFileDialog(rom_dialog_answered, this, window_, filters, 2, folder.empty() ? nullptr : folder.c_str(),
                         false);
}

void App::post_chosen_rom(std::filesystem::path path) {
  std::lock_guard lock(dialog_mutex_);
  dialog_results_.chosen_rom = std::move(path);
}

void App::launch() {
  LaunchFacts facts;
  facts.rom_chosen = session_->rom_chosen();
  facts.rom_problem = rom_message_;
  facts.shift_held = shift_held_at_start();
  facts.play = options_.play;
  facts.autoload = read_setting(config_, settings::autoload);
  // The latest usable slot, or else the first slot that exists but cannot be used.
  int latest = -1;
  if (StateSlots* slots = session_->slots()) {
    latest = slots->latest_slot();
    facts.usable_state = latest >= 1;
    for (int slot = 1; slot <= state_slot_count && facts.unusable_state_text.empty(); ++slot)
      facts.unusable_state_text = unusable_slot_text(slots->slot_info(slot));
  }
  const LaunchDecision decision = decide_launch(facts);
  switch (decision.action) {
    case LaunchAction::stay: break;
    case LaunchAction::start_game: start_game(); break;
    case LaunchAction::load_latest_state:
      if (const GameSession::StateLoad load = session_->load_quietly(latest); !load.ok)
        report("Couldn't auto-load the save state", load.message);
      break;
    case LaunchAction::report: report(decision.title, decision.detail); break;
  }
}

bool App::shift_held_at_start() {
  // The modifiers are known once the new window has the keyboard; some window systems hand it over
  // a moment after the window is shown, so wait for that briefly.
  const std::uint64_t give_up = SDL_GetTicksNS() + 500'000'000;
  SDL_PumpEvents();
  while (SDL_GetKeyboardFocus() != window_ && SDL_GetTicksNS() < give_up) {
    SDL_Delay(10);
    SDL_PumpEvents();
  }
  return (SDL_GetModState() & SDL_KMOD_SHIFT) != 0;
}

void App::report(const std::string& title, const std::string& detail) {
  std::fprintf(stderr, "quillmere: %s: %s\n", title.c_str(), detail.c_str());
  post_toast(title, detail, nullptr, 0, 0, 6000, ToastKind::error);
}

void App::notify(const SessionNotice& notice) {
  const ToastKind kind = notice.kind == NoticeKind::error     ? ToastKind::error
                         : notice.kind == NoticeKind::success ? ToastKind::success
                                                              : ToastKind::info;
  if (notice.thumbnail.size() != thumbnail_pixels) {
    post_toast(notice.title, notice.detail, nullptr, 0, 0, notice.milliseconds, kind);
    return;
  }
  const std::vector<std::uint8_t> rgba = thumbnail_rgba(notice.thumbnail);
  post_toast(notice.title, notice.detail, rgba.data(), thumbnail_width, thumbnail_height, notice.milliseconds, kind);
}

void App::rumble(std::uint16_t low, std::uint16_t high, std::uint32_t ms) {
  if (input_) input_->rumble(low, high, int(ms));
}

void App::game_moved() {
  audio_output_.clear();
  audio_output_.reset_average();
  presenter_->reset_blend();
  show_picture(session_->game_picture());
}

void App::show_game() {
  if (mode_ != ScreenMode::game || session_->paused() || !session_->has_game()) start_game();
}

bool App::playing_game() const {
  return mode_ == ScreenMode::game && session_->has_game() && !session_->paused() && !menu_.is_open() &&
         !unsaved_quit_.open && !options_.test_pattern;
}

HotkeyHandlers App::state_hotkeys() {
  HotkeyHandlers handlers = session_hotkeys(*session_, [this] { return playing_game(); });
  // Like the state keys, these act only while the game is played.
  const auto when_playing = [this](void (App::*action)()) {
    return [this, action] {
      if (playing_game()) (this->*action)();
    };
  };
  handlers.toggle_pause = when_playing(&App::toggle_pause);
  handlers.frame_advance = when_playing(&App::frame_advance);
  handlers.screenshot = when_playing(&App::take_screenshot);
  handlers.toggle_mute = when_playing(&App::toggle_mute);
  handlers.change_volume = [this](int step) {
    if (playing_game()) change_volume(step);
  };
  return handlers;
}

void App::set_timed_notice(std::string text, double seconds) {
  timed_notice_.text = std::move(text);
  timed_notice_.expires_ns = SDL_GetTicksNS() + std::uint64_t(seconds * 1e9);
}

void App::show_caption(std::string text, double seconds) {
  if (presenter_) presenter_->show_caption(text, seconds);
}

}  // namespace quillmere
