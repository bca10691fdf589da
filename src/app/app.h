// The interactive program: the window, the renderer, the audio stream, pacing, the routing of
// events, and the screens (first run, launcher, the game, the settings menu). The game itself, with
// its machine, save states, rewind and run-ahead, is the GameSession it drives. app.cpp holds
// start-up, the main loop, event dispatch, the pass's frames, drawing and shutdown; lifecycle.cpp
// holds starting, pausing and restarting the game, the choice of ROM and the first screen.
#pragma once

#include "achievements/achievements.h"
#include "app/app_rules.h"
#include "app/audio_output.h"
#include "app/input_latency.h"
#include "app/launch_options.h"
#include "app/pacing.h"
#include "app/presenter.h"
#include "app/settings_menu.h"
#include "app/window_presence.h"
#include "input/input_system.h"
#include "session/game_session.h"
#include "storage/config.h"
#include "ui/file_dialogs.h"
#include "ui/ui_frame.h"
#include "ui/unsaved_quit_dialog.h"
#include "update/updater.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct SavePages;

enum class ScreenMode { first_run = 0, launcher = 1, game = 2 };

// A short text under the launcher's buttons that disappears on its own.
struct TimedNotice {
  std::string text;
  std::uint64_t expires_ns = 0;  // SDL_GetTicksNS() time
};

// The question asked while the battery file lacks the game's progress and something would end the
// game: a quit, a restart, another ROM, an imported save (unsaved_quit.cpp).
struct UnsavedQuit {
  bool open = false;
  bool open_request = false;  // the popup opens in the next interface frame
  bool announced = false;     // standard error was told the popup is taking keys
  UnsavedQuitView view;
  std::function<void(UnwrittenProgress)> go_on;  // the ending asked for, once written or given up
  std::function<void()> go_back;                 // when the player keeps the game instead
};

// Results of file dialogs, which SDL delivers on another thread; the loop takes them once per pass.
struct DialogResults {
  std::optional<std::filesystem::path> chosen_rom;
};

class App final : private SessionHost, private MenuHost {
 public:
  explicit App(LaunchOptions options);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the program; returns the process exit code.
  int run();

  // A file picked in a dialog (any thread): taken by the next pass of the loop.
  void post_chosen_rom(std::filesystem::path path);
  // The system could not show a file dialog (any thread): the first-run window then explains how
  // to start with a ROM path instead.
  void file_dialog_failed() { file_dialog_failed_ = true; }

 private:
  // What the session asks of the window.
  void notify(const SessionNotice& notice) override;
  void report(const std::string& title, const std::string& detail) override;
  void rumble(std::uint16_t low, std::uint16_t high, std::uint32_t ms) override;
  void game_moved() override;
  void show_game() override;

  // What the settings menu's pages ask of the window (the Saves and Shortcut sections in
  // save_pages.cpp).
  SDL_Window* dialog_parent() override { return window_; }
  const RomImage* chosen_rom() override;
  std::filesystem::path rom_path() override { return session_->rom_path(); }
  std::string rom_message() override { return rom_message_; }
  void draw_saves_section() override;
  void draw_shortcut_section() override;
  void set_fullscreen(bool on) override { SDL_SetWindowFullscreen(window_, on); }
  bool hardcore_active() override { return achievements_ && achievements_->hardcore_active(); }
  std::size_t rewind_bytes() override { return session_->rewind_use().bytes; }
  double rewind_seconds() override { return session_->rewind_use().seconds; }
  double sound_latency_ms() override { return audio_ ? audio_output_.latency_ms() : 0.0; }
  void open_url(const std::string& address) override { SDL_OpenURL(address.c_str()); }

  // The game's lifecycle and the screens (lifecycle.cpp).
  void start_game();
  void quit_to_launcher();
  void restart_game();
  void rom_chosen();
  void start_attract();
  void launch();
  void restore_saved_rom();
  // Checks the file and, when it is the supported dump, makes it the chosen ROM (the launcher's
  // ROM dialog and --select-rom); returns whether it was taken.
  bool apply_rom_choice(const std::filesystem::path& path);
  // Stores an accepted dump as the launcher's ROM ("rom.path", "rom.sha1"); false (and
  // rom_message_ says why) when its path cannot be stored.
  bool remember_rom(const RomVerdict& verdict);
  // Opens the system's file dialog for a ROM; the answer arrives in the next pass of the loop.
  void open_rom_dialog() override;
  void set_timed_notice(std::string text, double seconds) override;
  // One short line over the game, e.g. "F1 or Esc: settings menu".
  void show_caption(std::string text, double seconds);
  // Ends the program after the current pass; while the battery file lacks the game's progress, asks
  // the player first (unsaved_quit.cpp).
  void quit();
  // Does `go_on`, which ends the game's machine, at once while its battery file holds the game's
  // progress; otherwise asks the player first, and `go_back` runs when they keep the game instead
  // (unsaved_quit.cpp).
  void end_game_then(UnsavedEnding ending, std::function<void(UnwrittenProgress)> go_on,
                     std::function<void()> go_back = {});
  void draw_unsaved_quit();
  // 0, or 1 when progress the battery file lacked was given up: with a line on standard error when
  // the program ends without it, as when it was given up earlier.
  int exit_status_after_battery();
  bool game_paused() const { return session_->paused() && session_->has_game(); }
  // The save-state hotkeys act only while the game is played.
  bool playing_game() const;
  HotkeyHandlers state_hotkeys();
  // The player's keys for pausing, the picture and the sound (player_keys.cpp).
  void toggle_pause();
  void frame_advance();
  void take_screenshot();
  void save_captured_picture();
  void toggle_mute();
  void change_volume(int step);
  // Pauses or resumes for the window being away, and while it is, waits on events instead of
  // running a pass; returns whether the pass was spent waiting.
  bool wait_while_away();
  void update_standing_caption();

  bool init_window();
  void add_controller_layouts();
  bool shift_held_at_start();
  void connect_settings_menu();
  void connect_save_pages();  // save_pages.cpp
  void main_loop();
  // Takes the waiting events: the menu, hotkeys and the input system's buttons.
  void poll_events();
  void note_input_event(const SDL_Event& event);
  // With --verbose, every ten seconds: key-to-picture time, pacing mode, run-ahead, sound latency.
  void log_latency(std::int64_t now_ns);
  void take_dialog_results();
  bool handle_event(const SDL_Event& event);
  bool handle_key(const SDL_KeyboardEvent& key);
  void toggle_fullscreen();
  // One frame of the pass; `shown` for the last of the pass, the one whose picture is drawn (only
  // that one runs ahead).
  void game_frame(bool shown);
  // Fast forward and rewind for this pass: the multiplier, captions, audio resets.
  void update_speed();
  void leave_menu_if_closed();
  int wide_margin() const;
  void show_picture(ShownPicture picture);
  void choose_pacing();
  // Opens (or opens again) the sound device's stream for the "Sound latency" choice.
  void open_sound();
  void sleep_for(std::int64_t ns);
  void queue_frame_audio(std::span<const std::int16_t> samples);
  void draw(bool emulated, bool take_screenshot);
  void draw_interface();
  // The first-run window and the launcher with what they show, and what the player chose there
  // (screens.cpp).
  void draw_first_run();
  void draw_launcher();
  void create_input();
  void write_frame_dump();
  void shutdown();

  LaunchOptions options_;
  Config config_;

  // SDL handles.
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* game_texture_ = nullptr;  // 240 x 160 XBGR1555: the last picture, also behind the launcher
  SDL_AudioStream* audio_ = nullptr;     // null when muted or when no device opened
  bool imgui_ready_ = false;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<InputSystem> input_;
  std::unique_ptr<update::Updater> updater_;
  std::vector<std::uint16_t> backdrop_picture_;  // the last picture's middle 240 columns, for game_texture_
  bool backdrop_uploaded_ = false;
  const std::uint16_t* current_picture_ = nullptr;  // what the frames of this pass produced
  int current_picture_width_ = 240;                 // 240, or wider in the widescreen view

  std::unique_ptr<Achievements> achievements_;
  std::unique_ptr<AchievementHooks> achievement_hooks_;
  std::unique_ptr<GameSession> session_;

  // Screens and the interface.
  ScreenMode mode_ = ScreenMode::first_run;
  SettingsMenu menu_;
  std::unique_ptr<SavePages> save_pages_;  // the States page, the Saves and Shortcut sections
  bool menu_was_open_ = false;
  SDL_Scancode menu_key_ = SDL_SCANCODE_UNKNOWN;  // the key that last opened or closed the menu
  TimedNotice timed_notice_;
  std::string rom_message_;
  UnsavedQuit unsaved_quit_;
  bool progress_given_up_ = false;    // a game ended without progress its battery file lacked
  bool launcher_took_keys_ = false;   // in the launcher's last frame, one of its buttons had the focus
  FileDialogs unsaved_quit_dialogs_;  // where the unwritten save is exported

  // The loop.
  bool running_ = true;
  bool shut_down_ = false;     // shutdown() has run
  long long loop_frames_ = 0;  // frames run since start
  bool frame_limit_reached_ = false;
  InputLatency input_latency_;
  WindowPresence presence_;
  bool away_ = false;                   // the window is away and the game stands still for it
  std::vector<std::uint16_t> pattern_;  // the test pattern's picture

  // Pacing and sound output.
  bool vsync_ = false;       // the renderer accepted vsync interval 1
  double refresh_hz_ = 0.0;  // the window's display, 0 when unknown
  FramePacer pacer_;
  AudioOutput audio_output_{false};
  bool muted_ = false;  // the mute key, for this run
  settings::SoundLatency opened_latency_ = settings::SoundLatency::normal;

  // The interface.
  UiScaleState ui_scale_;
  bool file_dialog_offered_ = true;              // the system seems to have a file dialog
  std::atomic<bool> file_dialog_failed_{false};  // one was asked for and the system had none

  std::mutex dialog_mutex_;
  DialogResults dialog_results_;  // guarded by dialog_mutex_
};

}  // namespace quillmere
