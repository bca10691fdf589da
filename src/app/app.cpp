// App's start-up, main loop, event dispatch, per-frame game step, drawing and shutdown.
#include "app/app.h"
#include "app/save_pages.h"

#include "achievements/achievements_page.h"
#include "app/service_hooks.h"
#include "app/test_pattern.h"
#include "base/media_files.h"
#include "build_version.h"
#include "core/machine_view.h"
#include "core/output_format.h"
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
#include <cstdio>
#include <cstdlib>
#include <span>
#include <system_error>

namespace quillmere {
namespace {

constexpr int gba_width = int(screen_width);
constexpr int gba_height = int(screen_height);
constexpr int audio_rate = int(sample_rate);
constexpr double input_notice_seconds = 2.5;
constexpr int running_report_frames = 60;

bool is_menu_key(SDL_Scancode code) { return code == SDL_SCANCODE_F1 || code == SDL_SCANCODE_ESCAPE; }

SessionSetup session_setup(const LaunchOptions& options) {
  SessionSetup setup;
  setup.bios_option = options.bios_path;
  setup.verbose = options.verbose;
  setup.run_ahead = options.run_ahead;
  setup.input_script = options.input_script;
  setup.state_script = options.state_script;
  return setup;
}

}  // namespace

App::App(LaunchOptions options)
    : options_(std::move(options)),
      config_(options_.pref_dir),
      session_(std::make_unique<GameSession>(config_, session_setup(options_), static_cast<SessionHost&>(*this))),
      menu_(config_, static_cast<MenuHost&>(*this)) {}

App::~App() { shutdown(); }

int App::run() {
  if (!init_window()) {
    std::fprintf(stderr, "quillmere: could not create window: %s\n", SDL_GetError());
    shutdown();
    return 1;
  }

  // The first screen: a ROM named on the command line starts at once; otherwise launch decides.
  restore_saved_rom();
  if (!options_.rom_path.empty()) {
    // A dump played from the command line becomes the launcher's ROM, so that the launcher and a
    // shortcut made now start it, unless the player already chose another one that works.
    const bool launcher_rom_works = session_->rom_chosen();
    const RomVerdict verdict = check_rom(options_.rom_path);
    if (verdict.ok) {
      rom_message_.clear();
      if (!launcher_rom_works && !options_.test_pattern) remember_rom(verdict);
      session_->choose_rom(verdict);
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
    mode_ = session_->rom_chosen() ? ScreenMode::launcher : ScreenMode::first_run;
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
  const int status = exit_status_after_battery();
  shutdown();
  return status;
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

  game_texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR1555, SDL_TEXTUREACCESS_STREAMING, gba_width, gba_height);
  if (game_texture_) SDL_SetTextureScaleMode(game_texture_, SDL_SCALEMODE_NEAREST);
  // The launcher's image texture (the embedded picture) is created here once the picture exists.

  audio_output_ = AudioOutput(options_.verbose);
  open_sound();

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
  unsaved_quit_dialogs_.on_failure = [this](const std::string& message) {
    unsaved_quit_.view.status = message;
    unsaved_quit_.view.status_error = true;
  };

  if (read_setting(config_, settings::fullscreen) == 1) SDL_SetWindowFullscreen(window_, true);
  set_toast_renderer(renderer_);
  presenter_ = std::make_unique<Presenter>(renderer_, config_);
  add_controller_layouts();
  // The updater is created here beside the input system, then the settings pages and hotkey
  // handlers are registered.
  achievements_ = std::make_unique<Achievements>(config_, achievement_toasts());
  achievements_->set_restart_callback([this] {
    end_game_then(
        UnsavedEnding::hardcore_restart,
        [this](UnwrittenProgress unwritten) {
          if (session_->restart_for_achievements(unwritten)) presenter_->reset_blend();
        },
        [this] {
          if (achievements_) achievements_->restart_declined();
        });
  });
  achievement_hooks_ = achievement_hooks(*achievements_);
  session_->set_achievements(achievement_hooks_.get());
  connect_settings_menu();
  create_input();

  updater_ = std::make_unique<update::Updater>(build::version);
  // "Restart and update": the game is saved and the program quits; the new version starts last.
  update::set_exit_hook([this] { save_and_quit_for_update(session_.get(), [this] { quit(); }); });
  // Runs with a frame limit (tests, benchmarks) ask nobody, unless a test release server is set.
  if (options_.frames < 0 || std::getenv("QUILLMERE_UPDATE_URL")) updater_->start(config_);

  SDL_ShowWindow(window_);
  return true;
}

const RomImage* App::chosen_rom() { return session_->rom_chosen() ? &session_->rom() : nullptr; }

// The pages the settings menu adds to its own.
void App::connect_settings_menu() {
  connect_save_pages();  // "States" first, so it comes before Cheats
  // The services' pages sit between Cheats and About.
  menu_.panel().register_standard_pages({
      {"Achievements",
       [this] {
         if (achievements_) achievements_page(*achievements_, renderer_);
       }},
      {"Updates",
       [this] {
         if (updater_) update::updates_tab(*updater_, config_);
       }},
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
  refresh_hz_ =
      mode ? display_refresh_rate(mode->refresh_rate_numerator, mode->refresh_rate_denominator, mode->refresh_rate)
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

void App::open_sound() {
  opened_latency_ = read_choice<settings::SoundLatency>(config_, settings::sound_latency);
  const LatencyTarget target = latency_target(opened_latency_);
  audio_output_.set_target_extra(target.extra_frames);
  if (options_.mute) return;
  if (audio_) {
    audio_output_.set_stream(nullptr);
    SDL_DestroyAudioStream(audio_);
  }
  // The device's buffer is chosen when it opens; none leaves it to the device.
  const std::string device_frames = std::to_string(target.device_frames);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, target.device_frames > 0 ? device_frames.c_str() : nullptr);
  const SDL_AudioSpec format{SDL_AUDIO_S16LE, 2, audio_rate};
  audio_ = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format, nullptr, nullptr);
  if (audio_) SDL_ResumeAudioStreamDevice(audio_);
  else if (options_.verbose) std::fprintf(stderr, "quillmere: no sound: %s\n", SDL_GetError());
  audio_output_.set_stream(audio_);
  if (options_.verbose && audio_) {
    std::fprintf(stderr, "quillmere: sound latency %s: queue target %.1f frames, device buffer %.1f ms\n",
                 settings::choices::sound_latency[std::size_t(opened_latency_)], target.extra_frames,
                 audio_output_.device_ms());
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
    if (wait_while_away()) continue;
    const PassPlan plan = pacer_.frames_this_pass(std::int64_t(SDL_GetTicksNS()));
    sleep_for(plan.sleep_ns);  // only when the loop runs ahead of a display that does not block
    poll_events();
    if (std::string notice = input_->take_notice(); !notice.empty()) show_caption(notice, input_notice_seconds);
    if (updater_) update::update_toast(*updater_, config_);
    take_dialog_results();
    update_speed();
    update_standing_caption();

    const int frames = session_->frames_for_pass(plan.frames);
    // As fast as possible, the pass goes on while its share of time lasts.
    const bool unlimited = session_->fast_forward_unlimited() && plan.frames > 0;
    const std::int64_t budget_end = std::int64_t(SDL_GetTicksNS()) + plan.frames * unlimited_budget_ns;
    int emulated = 0;
    while (!frame_limit_reached_ && (emulated < frames || (unlimited && std::int64_t(SDL_GetTicksNS()) < budget_end))) {
      if (emulated > 0) poll_events();
      game_frame(emulated + 1 >= frames || (options_.frames >= 0 && loop_frames_ + 1 >= options_.frames));
      ++emulated;
      ++loop_frames_;
      if (options_.frames >= 0 && loop_frames_ >= options_.frames) frame_limit_reached_ = true;
      // Tells scripts and tests driving the window that it runs and reads input.
      if (options_.verbose && loop_frames_ == running_report_frames)
        std::fprintf(stderr, "quillmere: running (%d frames)\n", running_report_frames);
    }
    audio_output_.control_rate(session_->fast_forward_multiplier(), pacer_.mode(), pacer_.refresh_hz(),
                               std::int64_t(SDL_GetTicksNS()));
    if (achievements_) achievements_->end_of_frame(mode_ == ScreenMode::game ? session_->game() : nullptr);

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
    case SDL_EVENT_GAMEPAD_BUTTON_UP: input_latency_.event(std::int64_t(event.gbutton.timestamp)); break;
    default: break;
  }
}

void App::log_latency(std::int64_t now_ns) {
  const std::optional<LatencySummary> summary = input_latency_.take_summary(now_ns);
  if (!summary) return;
  std::fprintf(stderr,
               "quillmere: input latency (event to present) median %.1f ms, 95th percentile %.1f ms over %d "
               "events, %s, run-ahead %d, sound latency %.1f ms\n",
               summary->median_ms, summary->p95_ms, summary->count, pacing_mode_name(pacer_.mode()),
               session_->run_ahead_shown(), audio_output_.latency_ms());
}

// Once the menu has closed: its settings take effect, and what is held then (the key or button that
// closed it among them) stays out of the game until released. This comes before any frame runs.
void App::leave_menu_if_closed() {
  if (menu_was_open_ && !menu_.is_open()) {
    presenter_->apply_settings();
    input_->reload();
    input_->suppress_held_inputs();
    // Another sound latency opens the device again with its buffer.
    if (read_choice<settings::SoundLatency>(config_, settings::sound_latency) != opened_latency_) open_sound();
    audio_output_.clear();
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
  unsaved_quit_dialogs_.take_answers();
}

bool App::handle_event(const SDL_Event& event) {
  presence_.handle(event);
  // The quit's question has every key and click until it is answered; another close request waits.
  if (unsaved_quit_.open) {
    if (event.type != SDL_EVENT_QUIT && imgui_ready_) ImGui_ImplSDL3_ProcessEvent(&event);
    return true;
  }
  if (menu_.handle_event(event)) return true;
  switch (event.type) {
    case SDL_EVENT_QUIT: quit(); return true;
    case SDL_EVENT_WINDOW_DISPLAY_CHANGED:
    case SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED: choose_pacing(); return false;
    case SDL_EVENT_WINDOW_FOCUS_LOST: menu_key_ = SDL_SCANCODE_UNKNOWN; break;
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
    default: break;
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
      if (options_.test_pattern && !session_->rom_chosen()) quit();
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
  write_setting(config_, settings::fullscreen, fullscreen ? 1 : 0);
}

int App::wide_margin() const { return aspect_margin(presenter_->options().aspect); }

void App::game_frame(bool shown) {
  current_picture_ = nullptr;
  PassFacts facts;
  facts.in_game = mode_ == ScreenMode::game;
  facts.test_pattern = options_.test_pattern;
  facts.menu_open = menu_.is_open() || unsaved_quit_.open;
  facts.game = session_->has_game();
  facts.paused = session_->paused();
  facts.attract = session_->has_attract();
  facts.rewinding = session_->rewinding();
  facts.held = session_->player_pause().paused() && !session_->player_pause().step_pending();
  facts.away = away_;
  const PassFrame frame = pass_frame(facts);
  if (frame != PassFrame::play) session_->stop_rumble();
  switch (frame) {
    case PassFrame::none: break;  // the last picture stays
    case PassFrame::attract:
      show_picture(session_->attract_frame());
      if (read_setting(config_, settings::launcher_music)) queue_frame_audio(session_->samples());
      break;
    case PassFrame::test_pattern:
      pattern_.resize(std::size_t(gba_width * gba_height));
      draw_test_pattern(pattern_, loop_frames_);
      show_picture({pattern_.data(), gba_width});
      break;
    case PassFrame::rewind: show_picture(session_->rewind_step(wide_margin())); break;
    case PassFrame::play: {
      // A single frame of a paused game is seen, not heard: its sound would be a click.
      const bool single_step = session_->player_pause().paused();
      session_->player_pause().take_frame();
      input_latency_.frame_used();
      show_picture(session_->run_frame(input_->gba_mask(), shown, wide_margin()));
      if (!single_step) queue_frame_audio(session_->samples());
      break;
    }
  }
}

void App::update_speed() {
  SpeedKeys keys;
  keys.rewind_held = input_->action_held(HotkeyAction::rewind);
  keys.fast_forward_held = input_->action_held(HotkeyAction::fast_forward);
  keys.fast_forward_toggle = input_->fast_forward_toggled();
  keys.slow_motion_held = input_->action_held(HotkeyAction::slow_motion);
  const bool playing = mode_ == ScreenMode::game && !options_.test_pattern && !menu_.is_open() && !unsaved_quit_.open &&
                       !session_->player_pause().paused();
  const SpeedDecision d = session_->update_speed(keys, playing);
  if (d.clear_audio) audio_output_.clear();
  if (d.reset_audio_average) audio_output_.reset_average();
  if (!d.caption.empty()) show_caption(d.caption, d.caption_seconds);
}

void App::show_picture(ShownPicture picture) {
  // The game texture is drawn only behind the launcher and the paused game's menu: the picture is
  // kept here and uploaded when drawn (SDL converts its 16-bit pixels on upload, a cost each frame
  // of play would pay for nothing).
  if (!picture.pixels) return;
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

void App::queue_frame_audio(std::span<const std::int16_t> samples) {
  // In slow motion and above four times the game is silent: nothing is queued.
  if (samples.empty() || (mode_ == ScreenMode::game && !session_->speed_audible())) return;
  AudioLevelInputs levels;
  levels.volume_percent = read_setting(config_, settings::volume);
  levels.multiplier = session_->fast_forward_multiplier();
  levels.fast_forward_sound = read_setting(config_, settings::fast_forward_sound);
  levels.silent = options_.silent_audio;
  levels.muted = muted_;
  levels.in_game = mode_ == ScreenMode::game;
  audio_output_.queue_frame_audio(samples, levels);
}

void App::draw(bool emulated, bool take_screenshot) {
  const bool plain_game = mode_ == ScreenMode::game && !menu_.is_open() && !unsaved_quit_.open;
  if (plain_game) {
    const std::string prompt = input_ ? input_->capture_prompt() : std::string();
    if (emulated && current_picture_) presenter_->draw_frame(current_picture_, current_picture_width_, prompt);
    else presenter_->redraw(prompt);
    if (has_toasts()) draw_interface();  // only the notifications, over the game
  } else {
    if (mode_ == ScreenMode::game) presenter_->redraw(input_ ? input_->capture_prompt() : std::string());
    else if (game_paused() || session_->has_attract()) {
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
  save_captured_picture();
}

void App::draw_interface() {
  new_ui_frame(ui_scale_, window_, static_cast<int>(read_setting(config_, settings::ui_size)));
  // Without a game's picture behind the windows, the theme's own backdrop.
  if (mode_ != ScreenMode::game && !game_paused() && !session_->has_attract()) draw_backdrop();
  if (menu_.is_open()) menu_.draw();
  else if (mode_ == ScreenMode::first_run) draw_first_run();
  else if (mode_ == ScreenMode::launcher) draw_launcher();
  if (menu_.is_open() || mode_ != ScreenMode::launcher) launcher_took_keys_ = false;
  draw_unsaved_quit();
  draw_toasts();
  render_ui_frame(renderer_);
}

void App::write_frame_dump() {
  if (options_.dump_frame_path.empty()) return;
  const std::uint16_t* pixels = nullptr;
  if (mode_ == ScreenMode::game && options_.test_pattern && !pattern_.empty()) pixels = pattern_.data();
  else if (const Machine* game = session_->game()) pixels = MachineView(*game).screen().data();
  else if (const Machine* attract = session_->attract()) pixels = MachineView(*attract).screen().data();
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
  if (!options_.test_pattern) session_->auto_save_state();
  // The session stops using the client before it goes.
  session_->set_achievements(nullptr);
  achievements_.reset();
  // The quit was decided (the player was asked while the battery file lacked the game's progress).
  session_->end_game(UnwrittenProgress::discard);
  session_->stop_attract();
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
