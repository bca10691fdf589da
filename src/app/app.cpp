// App's start-up, main loop, event dispatch, per-frame game step, drawing and shutdown.
#include "app/app.h"
#include "app/save_pages.h"

#include "achievements/achievements_page.h"
#include "app/service_hooks.h"
#include "app/test_pattern.h"
#include "base/media_files.h"
#include "build_version.h"
#include "core/machine_view.h"
#include "core/picture/widescreen.h"
#include "core/sound/sound.h"
#include "input/imgui_gamepads.h"
#include "rom/rom_check.h"
#include "storage/settings_registry.h"
#include "ui/launcher.h"
#include "ui/toasts.h"
#include "ui/widgets.h"
#include "update/update_page.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <span>
#include <cstdlib>
#include <cstdio>
#include <system_error>

namespace quillmere {
namespace {

constexpr int gba_width = 240;
constexpr int gba_height = 160;
constexpr int audio_rate = 32768;
constexpr double input_notice_seconds = 2.5;

bool is_menu_key(SDL_Scancode code) { return code == SDL_SCANCODE_F1 || code == SDL_SCANCODE_ESCAPE; }

}  // namespace

App::App(LaunchOptions options) : options_(std::move(options)), config_(options_.pref_dir) {}

App::~App() { shutdown(); }

int App::run() {
    if (!options_.input_script.empty()) input_script_.emplace(parse_input_script(options_.input_script));
    state_script_ = parse_state_script(options_.state_script);
    if (!init_window()) {
        std::fprintf(stderr, "quillmere: could not create window: %s\n", SDL_GetError());
        shutdown();
        return 1;
    }

    // The first screen: a ROM named on the command line starts at once; otherwise launch decides.
    restore_saved_rom();
    if (!options_.rom_path.empty()) {
        const RomVerdict verdict = check_rom(options_.rom_path);
        if (verdict.ok) {
            rom_chosen_ = true;
            rom_ = verdict.image;
            rom_path_ = verdict.path;
            rom_message_.clear();
        } else {
            rom_message_ = verdict.message;
            std::fprintf(stderr, "quillmere: %s\n", verdict.message.c_str());
        }
        if (verdict.ok || options_.test_pattern) start_game();
    } else if (options_.test_pattern) {
        start_game();
    } else {
        launch();
    }
    if (mode_ != ScreenMode::game) {
        mode_ = rom_chosen_ ? ScreenMode::launcher : ScreenMode::first_run;
        start_attract();
    }
    if (!options_.select_rom_path.empty()) {
        // As if the file had been picked in the ROM dialog: the first pass of the loop takes it.
        std::lock_guard lock(dialog_mutex_);
        dialog_results_.chosen_rom = options_.select_rom_path;
    }
    if (options_.open_settings) menu_.open(settings_page_name(options_.settings_page));

    main_loop();
    write_frame_dump();
    shutdown();
    return 0;
}

bool App::init_window() {
    config_.erase(settings::obsolete_language.key);
    // Video is not running when the system has no display; trying again gives SDL's reason.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !SDL_InitSubSystem(SDL_INIT_VIDEO)) return false;

    SDL_Rect usable{};
    const bool bounds_known = SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable);
    const WindowSize size = initial_window_size(bounds_known ? usable.w : 0, bounds_known ? usable.h : 0,
                                                options_.window_width, options_.window_height);
    window_ = SDL_CreateWindow("Quillmere", size.width, size.height,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, 720, 480);
    renderer_ = SDL_CreateRenderer(window_, nullptr);
    if (!renderer_) return false;
    // Latency measurements may ask for a pacing mode (QUILLMERE_PACING); timer pacing runs without vsync.
    PacingMode forced_mode{};
    const bool forced = pacing_mode_from_name(std::getenv("QUILLMERE_PACING"), forced_mode);
    vsync_ = !(forced && forced_mode == PacingMode::timer) && SDL_SetRenderVSync(renderer_, 1);
    choose_pacing();

    game_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR1555, SDL_TEXTUREACCESS_STREAMING, gba_width,
                                      gba_height);
    if (game_texture_) SDL_SetTextureScaleMode(game_texture_, SDL_SCALEMODE_NEAREST);
    // The launcher's image texture (the embedded picture) is created here once the picture exists.

    if (!options_.mute) {
        const SDL_AudioSpec format{SDL_AUDIO_S16LE, 2, audio_rate};
        audio_ = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format, nullptr, nullptr);
        if (audio_) SDL_ResumeAudioStreamDevice(audio_);
        else if (options_.verbose) std::fprintf(stderr, "quillmere: no sound: %s\n", SDL_GetError());
    }
    audio_output_ = AudioOutput(options_.verbose);
    audio_output_.set_stream(audio_);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplSDL3_InitForSDLRenderer(window_, renderer_);
    ImGui_ImplSDLRenderer3_Init(renderer_);
    // Controllers belong to the input system; ImGui only sees what it is handed.
    ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_Manual, nullptr, 0);
    imgui_ready_ = true;
    load_interface_pictures(renderer_);
    file_dialog_offered_ = file_dialog_likely_available();

    if (read_setting(config_, settings::fullscreen) == "1") SDL_SetWindowFullscreen(window_, true);
    set_toast_renderer(renderer_);
    presenter_ = std::make_unique<Presenter>(renderer_, config_);
    add_controller_layouts();
    // The updater is created here beside the input system, then the settings pages and hotkey
    // handlers are registered.
    achievements_ = std::make_unique<Achievements>(config_, achievement_toasts());
    achievements_->set_restart_callback([this] { restart_for_achievements(); });
    connect_settings_menu();

    const int slot = read_setting_unclamped(config_, settings::current_slot);
    slot_setting_was_zero_ = slot == 0;
    current_slot_ = slot >= settings::current_slot.min && slot <= settings::current_slot.max ? slot : settings::current_slot.fallback;
    create_input();

    updater_ = std::make_unique<update::Updater>(build::version);
    // "Restart and update": the game is saved and the program quits; the new version starts last.
    update::set_exit_hook([this] { save_and_quit_for_update(game_.get(), [this] { quit(); }); });
    // Runs with a frame limit (tests, benchmarks) ask nobody, unless a test release server is set.
    if (options_.frames < 0 || std::getenv("QUILLMERE_UPDATE_URL")) updater_->start(config_);

    SDL_ShowWindow(window_);
    return true;
}

// What the settings pages read from and ask of the application.
void App::connect_settings_menu() {
    MenuHost& host = menu_.panel().host();
    host.config = &config_;
    host.window = window_;
    host.chosen_rom = [this]() -> const RomImage* { return rom_chosen_ ? &rom_ : nullptr; };
    host.rom_path = [this] { return rom_path_; };
    host.rom_message = [this] { return rom_message_; };
    host.open_rom_dialog = [this] { open_rom_dialog(); };
    host.set_timed_notice = [this](const std::string& text, double seconds) { set_timed_notice(text, seconds); };
    host.set_fullscreen = [this](bool on) { SDL_SetWindowFullscreen(window_, on); };
    host.hardcore_active = [this] { return achievements_ && achievements_->hardcore_active(); };
    connect_save_pages();  // "States" first, so it comes before Cheats
    // The services' pages sit between Cheats and About.
    menu_.panel().register_standard_pages({
        {"Achievements", [this] { if (achievements_) achievements_page(*achievements_, renderer_); }},
        {"Updates", [this] { if (updater_) update::updates_tab(*updater_, config_); }},
    });
}

void App::add_controller_layouts() {
    const std::filesystem::path file = config_.data_dir() / "gamecontrollerdb.txt";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return;
    const int added = add_gamepad_layouts(file);
    std::fprintf(stderr, "quillmere: %s: %d controller layout(s) added\n", file.string().c_str(), added);
}

void App::create_input() {
    input_ = std::make_unique<InputSystem>(settings_io(config_));
    // ImGui opens no controller itself: it navigates with the ones the input system holds.
    input_->set_on_devices_changed([this] { share_gamepads_with_imgui(*input_); });
    share_gamepads_with_imgui(*input_);
    input_->set_handlers(state_hotkeys());
}

void App::choose_pacing() {
    const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window_));
    refresh_hz_ = mode ? display_refresh_rate(mode->refresh_rate_numerator, mode->refresh_rate_denominator,
                                              mode->refresh_rate)
                       : 0.0;
    PacingMode pacing = choose_pacing_mode(vsync_, refresh_hz_);
    if (pacing_mode_from_name(std::getenv("QUILLMERE_PACING"), pacing) && pacing == PacingMode::one_per_refresh &&
        refresh_hz_ <= 0.0) {
        refresh_hz_ = gba_frame_rate;  // a display that reports no rate (Xvfb) counts as the game's
    }
    pacer_.set_mode(pacing, refresh_hz_);
    if (options_.verbose) {
        std::fprintf(stderr, "quillmere: vsync %s, display %.3f Hz, %s\n", vsync_ ? "on" : "off", refresh_hz_,
                     pacing_mode_name(pacer_.mode()));
    }
}

void App::sleep_for(std::int64_t ns) {
    if (ns > 0) SDL_DelayPrecise(std::uint64_t(ns));
}

// Input is read as late as the pacing allows: events are taken after the pass's sleep and again just
// before each further frame of the pass, so a frame's keys are the ones of the moment it starts.
//  - one frame per refresh (vsync): the present of the previous pass blocks until the refresh; the
//    events are read right after it, then the frame runs. A pass that skips a refresh sleeps half of
//    one first and reads the events after that sleep.
//  - accumulator (vsync at another rate): the same after the present; a pass that runs two frames
//    reads the events again between them.
//  - timer (no vsync): the pass sleeps to the next frame time at its end; the events are read after
//    waking, right before the frame.
void App::main_loop() {
    if (options_.frames == 0) frame_limit_reached_ = true;
    while (running_) {
        const PassPlan plan = pacer_.frames_this_pass(std::int64_t(SDL_GetTicksNS()));
        sleep_for(plan.sleep_ns);  // only when the loop runs ahead of a display that does not block
        poll_events();
        if (std::string notice = input_->take_notice(); !notice.empty()) show_caption(notice, input_notice_seconds);
        if (updater_) update::update_toast(*updater_, config_);
        take_dialog_results();
        update_speed();

        const int frames = plan.frames * fast_forward_multiplier_;
        int emulated = 0;
        while (emulated < frames && !frame_limit_reached_) {
            if (emulated > 0) poll_events();
            game_frame(emulated + 1 == frames || (options_.frames >= 0 && loop_frames_ + 1 >= options_.frames));
            ++emulated;
            ++loop_frames_;
            if (options_.frames >= 0 && loop_frames_ >= options_.frames) frame_limit_reached_ = true;
        }
        audio_output_.control_rate(fast_forward_multiplier_, pacer_.mode(), pacer_.refresh_hz(),
                                   std::int64_t(SDL_GetTicksNS()));
        if (achievements_) achievements_->end_of_frame(mode_ == ScreenMode::game ? game_.get() : nullptr);

        // Reaching the frame limit ends the run after this pass, so its picture is the screenshot.
        draw(emulated > 0, frame_limit_reached_ && !options_.screenshot_path.empty());
        const std::int64_t presented = std::int64_t(SDL_GetTicksNS());
        input_latency_.presented(presented);
        if (options_.verbose) log_latency(presented);
        if (frame_limit_reached_) running_ = false;
        if (!vsync_) sleep_for(pacer_.sleep_to_next_frame(std::int64_t(SDL_GetTicksNS())));
    }
}

void App::poll_events() {
    leave_menu_if_closed();  // closed while it was drawn
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        note_input_event(event);
        const bool handled = handle_event(event);
        leave_menu_if_closed();  // closed by this key, before the input system sees the next ones
        // The menu's own input instance captures remaps; the game's fires no hotkey under it.
        input_->handle_event(event, handled || menu_.is_open());
    }
}

// Key and button events during play start a latency measurement (their timestamps are SDL's clock).
void App::note_input_event(const SDL_Event& event) {
    if (mode_ != ScreenMode::game || menu_.is_open()) return;
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
        if (!event.key.repeat) input_latency_.event(std::int64_t(event.key.timestamp));
        break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
        input_latency_.event(std::int64_t(event.gbutton.timestamp));
        break;
    default:
        break;
    }
}

void App::log_latency(std::int64_t now_ns) {
    const std::optional<LatencySummary> summary = input_latency_.take_summary(now_ns);
    if (!summary) return;
    std::fprintf(stderr,
                 "quillmere: input latency (event to present) median %.1f ms, 95th percentile %.1f ms over %d "
                 "events, %s, run-ahead %d, sound latency %.1f ms\n",
                 summary->median_ms, summary->p95_ms, summary->count, pacing_mode_name(pacer_.mode()),
                 run_ahead_shown_, audio_output_.latency_ms());
}

// Once the menu has closed: its settings take effect, and what is held then (the key or button that
// closed it among them) stays out of the game until released. This comes before any frame runs.
void App::leave_menu_if_closed() {
    if (menu_was_open_ && !menu_.is_open()) {
        presenter_->apply_settings();
        input_->reload();
        input_->suppress_held_inputs();
        audio_output_.clear();
        if (game_) game_->set_wide_margin(aspect_margin(presenter_->options().aspect));
    }
    menu_was_open_ = menu_.is_open();
}

void App::take_dialog_results() {
    DialogResults results;
    {
        std::lock_guard lock(dialog_mutex_);
        results = std::move(dialog_results_);
        dialog_results_ = {};
    }
    if (results.chosen_rom) apply_rom_choice(*results.chosen_rom);
    if (save_pages_) save_pages_->dialogs.take_answers();
}

bool App::handle_event(const SDL_Event& event) {
    if (menu_.handle_event(event)) return true;
    switch (event.type) {
    case SDL_EVENT_QUIT:
        running_ = false;
        return true;
    case SDL_EVENT_WINDOW_DISPLAY_CHANGED:
    case SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED:
        choose_pacing();
        return false;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        menu_key_ = SDL_SCANCODE_UNKNOWN;
        break;
    case SDL_EVENT_DROP_FILE:
        // A file dropped on the first-run window or the launcher counts as chosen in the ROM dialog;
        // during play it is ignored, so a stray drop never ends the game.
        if (mode_ != ScreenMode::game && event.drop.data) post_chosen_rom(std::filesystem::path(event.drop.data));
        return true;
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP: {
        const SDL_KeyboardEvent& key = event.key;
        if (is_menu_key(key.scancode)) {
            if (key.scancode == menu_key_) {
                // The key that opened or closed the menu: neither its repeats nor its release act.
                if (!key.down) menu_key_ = SDL_SCANCODE_UNKNOWN;
                return true;
            }
            if (key.down && key.repeat) return true;
            const bool was_open = menu_.is_open();
            const bool used = handle_key(key);
            if (key.down && menu_.is_open() != was_open) menu_key_ = key.scancode;
            return used;
        }
        return handle_key(key);
    }
    default:
        break;
    }
    if (imgui_ready_) ImGui_ImplSDL3_ProcessEvent(&event);
    return false;
}

bool App::handle_key(const SDL_KeyboardEvent& key) {
    SDL_Event as_event{};
    as_event.key = key;
    if (key.down && key.scancode == SDL_SCANCODE_F11) {
        toggle_fullscreen();
        return true;
    }
    if (menu_.is_open()) {
        if (menu_.handle_key(key)) return true;
        if (key.down && is_menu_key(key.scancode)) {
            menu_.close();
            return true;
        }
        if (imgui_ready_) ImGui_ImplSDL3_ProcessEvent(&as_event);
        return false;
    }
    if (key.down && key.scancode == SDL_SCANCODE_F1 && mode_ != ScreenMode::first_run) {
        menu_.open();
        return true;
    }
    if (mode_ == ScreenMode::game) {
        // The input system sees the key here first; Esc opens the menu only when it did not use it.
        if (key.down && key.scancode == SDL_SCANCODE_ESCAPE) {
            if (options_.test_pattern && !rom_chosen_) quit();
            else menu_.open();
            return true;
        }
        return false;
    }
    if (imgui_ready_) ImGui_ImplSDL3_ProcessEvent(&as_event);
    return false;
}

void App::toggle_fullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0;
    SDL_SetWindowFullscreen(window_, fullscreen);
    write_setting(config_, settings::fullscreen, fullscreen ? "1" : "0");
}

void App::game_frame(bool shown) {
    frame_samples_.clear();
    current_picture_ = nullptr;
    if (mode_ != ScreenMode::game) {
        stop_rumble();
        if (game_ && paused_) {
            // The paused game's last picture stays in the game texture.
        } else if (attract_machine_) {
            attract_machine_->run_frame();
            take_samples(*attract_machine_, frame_samples_);
            if (!read_setting(config_, settings::launcher_music)) frame_samples_.clear();
            show_machine_picture(*attract_machine_);
        }
    } else if (options_.test_pattern) {
        pattern_.resize(std::size_t(gba_width * gba_height));
        draw_test_pattern(pattern_, loop_frames_);
        show_picture({pattern_.data(), gba_width});
    } else if (menu_.is_open()) {
        // Emulation stops while the menu is open; the last picture stays.
        stop_rumble();
    } else if (game_ && rewinding_) {
        // One step back per frame, two emulated frames each: twice normal speed, without sound.
        stop_rumble();
        run_ahead_level_.next(0, true);
        const std::span<const std::uint8_t> snapshot = rewind_.step_back();
        if (!snapshot.empty() && game_->load_snapshot(snapshot).ok) {
            // The snapshot holds the 240-column picture only; the widescreen one is drawn again.
            game_->set_wide_margin(aspect_margin(presenter_->options().aspect));
            redraw_wide_frame(*game_);
            show_machine_picture(*game_);
        }
    } else if (game_) {
        game_->set_wide_margin(aspect_margin(presenter_->options().aspect));
        if (input_script_) script_mask_ = input_script_->mask_for_frame(int(std::min<long long>(game_frames_, 0x7FFFFFFF)));
        game_->set_keys(input_->gba_mask() | script_mask_);
        input_latency_.frame_used();
        game_->run_frame();
        // The battery file is written here, between frames, a second after the game saved.
        if (game_->battery_write_due()) game_->flush_save();
        if (const auto notice = battery_watch_.observe(*game_))
            post_toast(notice->title, notice->detail, nullptr, 0, 0, notice->error ? 12000 : 4000,
                       notice->error ? ToastKind::error : ToastKind::success);
        apply_game_memory();
        if (achievements_) achievements_->emulated_frame(game_.get());
        ++game_frames_;
        ++emulated_frames_;
        run_state_script();
        take_samples(*game_, frame_samples_);
        if (!hardcore_active() && read_setting(config_, settings::rewind_enabled)) rewind_.capture(*game_);
        run_ahead_of(*game_, shown);
    }
    queue_frame_audio();
}

void App::update_speed() {
    rewind_.follow(game_.get());
    SpeedInputs in;
    in.playing = mode_ == ScreenMode::game && game_ && !options_.test_pattern && !menu_.is_open();
    in.rewind_held = input_->action_held(HotkeyAction::rewind);
    in.fast_forward_held = input_->action_held(HotkeyAction::fast_forward);
    in.fast_forward_toggle = input_->fast_forward_toggled();
    in.hardcore = hardcore_active();
    in.rewind_enabled = read_setting(config_, settings::rewind_enabled);
    in.fast_forward_setting = read_setting(config_, settings::fast_forward);
    in.history_empty = !rewind_.has_history();
    const SpeedDecision d = speed_.update(in);
    rewinding_ = d.rewinding;
    if (d.clear_history) rewind_.clear();
    if (d.clear_audio) audio_output_.clear();
    if (d.reset_audio_average) audio_output_.reset_average();
    fast_forward_multiplier_ = d.multiplier;
    if (!d.caption.empty()) show_caption(d.caption, d.caption_seconds);
}

void App::apply_game_memory() {
    const std::span<std::uint8_t> ewram = writable_work_ram(*game_);
    RumbleSettings rumble;
    rumble.enabled = read_setting(config_, settings::rumble);
    rumble.strength_percent = read_setting_unclamped(config_, settings::rumble_strength);
    rumble.speed_multiplier = fast_forward_multiplier_;
    rumble_.play_rumble(rumble_.detect_hits(ewram), rumble, rumble_sink());
    if (hardcore_active()) return;
    const CheatFlags cheats{read_setting(config_, settings::cheat_hp), read_setting(config_, settings::cheat_pp),
                            read_setting(config_, settings::cheat_coins)};
    apply_cheats(ewram, cheats);
}

RumbleSink App::rumble_sink() {
    return [this](std::uint16_t low, std::uint16_t high, std::uint32_t ms) { input_->rumble(low, high, int(ms)); };
}

void App::stop_rumble() {
    if (!input_) return;
    rumble_.stop_rumble(rumble_sink());
}

void App::show_machine_picture(const Machine& machine) {
    // In the widescreen view the picture is wider; the game texture keeps its middle 240 columns.
    show_picture(machine_picture(machine));
}

void App::show_picture(ShownPicture picture) {
    // The game texture is drawn only behind the launcher and the paused game's menu: the picture is
    // kept here and uploaded when drawn (SDL converts its 16-bit pixels on upload, a cost each frame
    // of play would pay for nothing).
    const int margin = (picture.width - gba_width) / 2;
    backdrop_picture_.resize(std::size_t(gba_width * gba_height));
    for (int y = 0; y < gba_height; ++y) {
        const std::uint16_t* row = picture.pixels + std::size_t(y) * std::size_t(picture.width) + margin;
        std::copy(row, row + gba_width, backdrop_picture_.begin() + std::ptrdiff_t(y * gba_width));
    }
    backdrop_uploaded_ = false;
    current_picture_ = picture.pixels;
    current_picture_width_ = picture.width;
}

void App::run_ahead_of(Machine& machine, bool shown) {
    // Fast forward shows every other frame or fewer and rewind steps back: both run without it, and
    // it comes back a frame at a time. Frames whose picture nobody sees need none.
    const int level = run_ahead_level_.next(
        options_.run_ahead >= 0 ? options_.run_ahead : read_setting(config_, settings::run_ahead), fast_forward_multiplier_ > 1);
    if (shown) run_ahead_shown_ = run_ahead_.failed() ? 0 : level;
    if (!shown || level == 0 || run_ahead_.failed()) {
        show_machine_picture(machine);
        return;
    }
    const ShownPicture ahead = run_ahead_.run(machine, level);
    if (run_ahead_.failed()) {
        post_toast("Run-ahead turned off", "The game's state could not be saved or restored between frames.", nullptr,
                   0, 0, 6000, ToastKind::error);
        show_machine_picture(machine);
        return;
    }
    show_picture(ahead);
}

void App::queue_frame_audio() {
    if (frame_samples_.empty()) return;
    AudioLevelInputs levels;
    levels.volume_percent = read_setting(config_, settings::volume);
    levels.multiplier = fast_forward_multiplier_;
    levels.fast_forward_sound = read_setting(config_, settings::fast_forward_sound);
    levels.silent = options_.silent_audio;
    levels.in_game = mode_ == ScreenMode::game;
    audio_output_.queue_frame_audio(frame_samples_, levels);
}

void App::draw(bool emulated, bool take_screenshot) {
    const bool plain_game = mode_ == ScreenMode::game && !menu_.is_open();
    if (plain_game) {
        const std::string prompt = input_ ? input_->capture_prompt() : std::string();
        if (emulated && current_picture_) presenter_->draw_frame(current_picture_, current_picture_width_, prompt);
        else presenter_->redraw(prompt);
        if (has_toasts()) draw_interface();  // only the notifications, over the game
    } else {
        if (mode_ == ScreenMode::game) presenter_->redraw(input_ ? input_->capture_prompt() : std::string());
        else if (game_paused() || attract_machine_) {
            if (!backdrop_uploaded_ && game_texture_ && !backdrop_picture_.empty()) {
                SDL_UpdateTexture(game_texture_, nullptr, backdrop_picture_.data(), gba_width * 2);
                backdrop_uploaded_ = true;
            }
            draw_picture_backdrop(renderer_, game_texture_);
        }
        draw_interface();
    }
    if (take_screenshot) save_window_bmp(renderer_, options_.screenshot_path);
    SDL_RenderPresent(renderer_);
}

void App::draw_interface() {
    new_ui_frame(ui_scale_, window_, read_setting(config_, settings::ui_size));
    // Without a game's picture behind the windows, the theme's own backdrop.
    if (mode_ != ScreenMode::game && !game_paused() && !attract_machine_) draw_backdrop();
    if (menu_.is_open()) menu_.draw();
    else if (mode_ == ScreenMode::first_run) draw_first_run();
    else if (mode_ == ScreenMode::launcher) draw_launcher();
    draw_toasts();
    render_ui_frame(renderer_);
}

void App::write_frame_dump() {
    if (options_.dump_frame_path.empty()) return;
    const std::uint16_t* pixels = nullptr;
    if (mode_ == ScreenMode::game && options_.test_pattern && !pattern_.empty()) pixels = pattern_.data();
    else if (game_) pixels = MachineView(*game_).screen().data();
    else if (attract_machine_) pixels = MachineView(*attract_machine_).screen().data();
    if (!pixels) return;
    if (!write_bmp(options_.dump_frame_path, std::span(pixels, std::size_t(gba_width * gba_height)), gba_width,
                   gba_height)) {
        std::fprintf(stderr, "quillmere: could not write %s\n", options_.dump_frame_path.string().c_str());
    }
}

void App::shutdown() {
    // Both the end of run() and the destructor come here; only the first pass acts.
    if (shut_down_) return;
    shut_down_ = true;
    // The automatic save state is written first; then the achievements client is destroyed (it
    // waits briefly for queued requests) and the notification and slot thumbnail textures released.
    auto_save_state();
    achievements_.reset();
    if (game_) {
        game_->flush_save();
        game_.reset();
    }
    attract_machine_.reset();
    save_pages_.reset();  // its thumbnails' textures go before the renderer
    set_toast_renderer(nullptr);
    release_interface_pictures();
    if (imgui_ready_) {
        ImGui_ImplSDLRenderer3_Shutdown();
        ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext();
        imgui_ready_ = false;
    }
    input_.reset();
    presenter_.reset();
    if (audio_) SDL_DestroyAudioStream(audio_);
    audio_ = nullptr;
    if (game_texture_) SDL_DestroyTexture(game_texture_);
    game_texture_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // Finally an update installed during this run starts in place of this program.
    if (updater_) updater_->relaunch_if_installed();
}

}  // namespace quillmere
