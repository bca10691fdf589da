// The interactive program: one object that owns the window, the renderer, the audio stream, the
// interface, and while a game runs the Machine. app.cpp holds start-up, the main loop, event dispatch,
// the per-frame game step, drawing and shutdown; lifecycle.cpp holds starting, pausing, restarting
// and the decision which screen comes first.
#pragma once

#include "achievements/achievements.h"
#include "app/app_rules.h"
#include "app/audio_output.h"
#include "app/battery_notice.h"
#include "app/pacing.h"
#include "app/presenter.h"
#include "app/game_memory.h"
#include "app/input_latency.h"
#include "app/rewind_buffer.h"
#include "app/run_ahead.h"
#include "app/speed_control.h"
#include "app/settings_menu.h"
#include "base/input_script.h"
#include "core/machine.h"
#include "input/input_system.h"
#include "main/options.h"
#include "rom/rom_image.h"
#include "storage/config.h"
#include "storage/state_slots.h"
#include "ui/ui_frame.h"
#include "update/updater.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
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

// Results of file dialogs, which SDL delivers on another thread; the loop takes them once per pass.
struct DialogResults {
    std::optional<std::filesystem::path> chosen_rom;
};

class App {
public:
    explicit App(LaunchOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the program; returns the process exit code.
    int run();

    // Game lifecycle (lifecycle.cpp).
    std::unique_ptr<Machine> create_machine(bool for_game);
    void start_game();
    void quit_to_launcher();
    void restart_game();
    void restart_for_achievements();
    void rom_chosen();
    void start_attract();
    void launch();
    void restore_saved_rom();
    // Checks the file and, when it is the supported dump, makes it the chosen ROM (the launcher's
    // ROM dialog and --select-rom); returns whether it was taken.
    bool apply_rom_choice(const std::filesystem::path& path);
    // Opens the system's file dialog for a ROM; the answer arrives in the next pass of the loop.
    void open_rom_dialog();
    // A file picked in a dialog (any thread): taken by the next pass of the loop.
    void post_chosen_rom(std::filesystem::path path);
    // The system could not show a file dialog (any thread): the first-run window then explains how
    // to start with a ROM path instead.
    void file_dialog_failed() { file_dialog_failed_ = true; }
    // A start-up problem for the player (heading and reason).
    void report(const std::string& title, const std::string& detail);
    void set_timed_notice(std::string text, double seconds);
    // One short line over the game, e.g. "F1 or Esc: settings menu".
    void show_caption(std::string text, double seconds);
    // Ends the program after the current pass.
    void quit() { running_ = false; }

    // What the interface reads.
    ScreenMode mode() const { return mode_; }
    bool rom_is_chosen() const { return rom_chosen_; }
    const RomImage& chosen_rom() const { return rom_; }
    const std::filesystem::path& chosen_rom_path() const { return rom_path_; }
    bool game_paused() const { return paused_ && game_; }
    const std::string& rom_message() const { return rom_message_; }
    const TimedNotice& timed_notice() const { return timed_notice_; }
    Config& config() { return config_; }
    SettingsMenu& menu() { return menu_; }
    InputSystem& input() { return *input_; }
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    // The RetroAchievements client (null before start-up and after shutdown).
    Achievements* achievements() { return achievements_.get(); }
    // Hardcore rules apply: no state loads, no rewind, no cheats.
    bool hardcore_active() const { return achievements_ && achievements_->hardcore_active(); }

    // Save states (state_flows.cpp), for the hotkeys, the launcher and the States page. Slot numbers
    // outside 1 to 10 are clamped. Each action posts its notice, sets the status line and returns
    // whether it succeeded; without a chosen ROM (or, for saving, without a game) nothing happens.
    //
    // The chosen ROM's slots, created on first use (null while no ROM is chosen).
    StateSlots* state_slots();
    int current_slot() const { return current_slot_; }
    void set_current_slot(int slot);  // also stored as "states.current_slot"
    // The game (playing or paused) to the slot: "State saved to slot N" or "Slot N overwritten".
    bool save_state_to_slot(int slot);
    // To the first slot without a file after the current one, which becomes current ("No empty slot").
    bool save_state_to_new_slot();
    // The quick-save hotkey: a new slot when "states.quick_save" is "new", else the current slot.
    bool quick_save_state();
    // Loads the slot, starting a game if none exists, and switches to playing. Refused in hardcore.
    // The battery save is backed up first and the rewind history cleared.
    bool load_state_from_slot(int slot);
    // Back to just before the last load (one level); the States page's "Undo last load".
    bool can_undo_state_load();
    bool undo_state_load();
    // The States page's slot operations; only their failures (and export, import and delete
    // successes) change the status line.
    bool rename_state_slot(int slot, const std::string& label);
    bool delete_state_slot(int slot);
    bool export_state_slot(int slot, const std::filesystem::path& destination);
    bool import_state_slot(int slot, const std::filesystem::path& source);
    // The result of the last state action, shown by the States page.
    const std::string& state_status() const { return state_status_; }
    bool state_status_error() const { return state_status_error_; }
    void set_state_status(std::string text, bool error);

private:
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
    // One pass's frame; `shown` for the last of the pass, the one whose picture is drawn (only that
    // one runs ahead).
    void game_frame(bool shown);
    // Fast forward and rewind for this pass: the multiplier, the rewinding flag, captions, audio resets.
    void update_speed();
    void leave_menu_if_closed();
    // After each emulated frame: rumble on hits and the cheats on the party record.
    void apply_game_memory();
    void stop_rumble();
    // Rumble commands go to every open controller through the input system.
    RumbleSink rumble_sink();
    void show_machine_picture(const Machine& machine);
    void show_picture(ShownPicture picture);
    // After the real frame: the frames ahead, when the setting asks for them and nothing forbids.
    void run_ahead_of(Machine& machine, bool shown);
    void choose_pacing();
    void sleep_for(std::int64_t ns);
    void queue_frame_audio();
    void draw(bool emulated, bool take_screenshot);
    void draw_interface();
    // The first-run window and the launcher with what they show, and what the player chose there
    // (screens.cpp).
    void draw_first_run();
    void draw_launcher();
    void create_input();
    // Save states (state_flows.cpp).
    struct StateLoad {
        bool ok = false;
        bool refused = false;  // refused before reading the file: the message is the notice's title
        std::string message;   // why not; empty when nothing was tried (no ROM chosen)
    };
    StateLoad load_state_quietly(int slot);  // a load without the failure notice (autoload reports its own)
    void auto_save_state();                  // when the running game is left
    bool playing_game() const;               // the hotkeys act only then
    HotkeyHandlers state_hotkeys();
    void change_slot(int delta);
    void run_state_script();
    // Makes a newly created machine the game, with the scripts counted from its first frame.
    void adopt_game(std::unique_ptr<Machine> machine);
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
    int current_picture_width_ = 240;                  // 240, or wider in the widescreen view

    std::unique_ptr<Achievements> achievements_;

    // Screens and the interface.
    ScreenMode mode_ = ScreenMode::first_run;
    SettingsMenu menu_;
    std::unique_ptr<SavePages> save_pages_;  // the States page, the Saves and Shortcut sections
    bool menu_was_open_ = false;
    SDL_Scancode menu_key_ = SDL_SCANCODE_UNKNOWN;  // the key that last opened or closed the menu
    TimedNotice timed_notice_;

    // The game and the machine behind the launcher.
    std::unique_ptr<Machine> game_;
    BatteryWriteWatch battery_watch_;  // tells the player when the battery file cannot be written
    bool paused_ = false;
    std::unique_ptr<Machine> attract_machine_;
    bool rom_chosen_ = false;
    RomImage rom_;
    std::filesystem::path rom_path_;
    std::string rom_message_;
    std::uint64_t play_start_ns_ = 0;

    // The loop.
    bool running_ = true;
    bool shut_down_ = false;  // shutdown() has run
    long long loop_frames_ = 0;  // frames run since start
    long long game_frames_ = 0;  // frames emulated in the current game (the scripts count these)
    bool frame_limit_reached_ = false;
    int fast_forward_multiplier_ = 1;
    SpeedControl speed_;
    bool rewinding_ = false;
    RewindBuffer rewind_;
    RunAhead run_ahead_;
    RunAheadLevel run_ahead_level_;
    int run_ahead_shown_ = 0;  // frames the last shown frame ran ahead
    InputLatency input_latency_;
    Rumble rumble_;
    std::vector<std::int16_t> frame_samples_;
    std::vector<std::uint16_t> pattern_;  // the test pattern's picture
    int current_slot_ = 1;
    bool slot_setting_was_zero_ = false;  // "states.current_slot" named the legacy automatic state
    std::unique_ptr<StateSlots> slots_;   // of the chosen ROM; replaced when another is chosen
    std::string state_status_;
    bool state_status_error_ = false;
    long long emulated_frames_ = 0;  // game frames emulated since the program started

    // Pacing and sound output.
    bool vsync_ = false;        // the renderer accepted vsync interval 1
    double refresh_hz_ = 0.0;   // the window's display, 0 when unknown
    FramePacer pacer_;
    AudioOutput audio_output_{false};

    // Scripts from the command line.
    std::optional<InputScript> input_script_;
    std::uint16_t script_mask_ = 0;
    std::vector<StateScriptItem> state_script_;
    std::size_t state_script_next_ = 0;

    // The interface.
    UiScaleState ui_scale_;
    bool file_dialog_offered_ = true;           // the system seems to have a file dialog
    std::atomic<bool> file_dialog_failed_{false};  // one was asked for and the system had none

    std::mutex dialog_mutex_;
    DialogResults dialog_results_;  // guarded by dialog_mutex_
};

}  // namespace quillmere
