// How a game begins, pauses for the launcher, restarts and ends, which ROM is chosen, and what the
// program shows right after it opens.
#include "app/app.h"

#include "app/slot_rules.h"
#include "rom/bios_choice.h"
#include "rom/rom_check.h"
#include "storage/battery_path.h"
#include "storage/settings_registry.h"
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

std::unique_ptr<Machine> App::create_machine(bool for_game) {
    if (!rom_chosen_) return nullptr;
    // The machine behind the launcher never writes a battery file.
    const std::filesystem::path save =
        for_game ? battery_save_path(config_.data_dir(), rom_path_, rom_.sha1) : std::filesystem::path();
    std::unique_ptr<Machine> machine = Machine::create(rom_.bytes, save);
    machine->verbose = options_.verbose;
    const BiosChoice bios = choose_bios(options_.bios_path, read_setting(config_, settings::bios_path));
    if (bios.ok) {
        machine->install_bios(bios.bytes);
        machine->boot_bios = for_game;  // the title screen behind the launcher starts directly
    } else if (!bios.message.empty()) {
        // The game's machine may start without the launcher ever showing (a ROM argument, --play,
        // autoload), so its refusal is a notification; the launcher's own machine uses the notice there.
        if (for_game) report("BIOS file not used", bios.message);
        else set_timed_notice(bios.message, bios_notice_seconds);
    }
    machine->reset();
    if (for_game && achievements_) achievements_->game_started(machine.get(), rom_.bytes);
    return machine;
}

void App::start_game() {
    if (!rom_chosen_ && !options_.test_pattern) return;
    if (!game_ && rom_chosen_) adopt_game(create_machine(true));
    // The slots exist while a game is played, so a legacy state has moved in and the current slot is
    // settled before a hotkey uses it.
    state_slots();
    attract_machine_.reset();
    paused_ = false;
    stop_rumble();
    mode_ = ScreenMode::game;
    play_start_ns_ = SDL_GetTicksNS();
    audio_output_.clear();
    presenter_->apply_settings();
    if (input_) input_->reload();
    show_caption("F1 or Esc: settings menu", start_caption_seconds);
    menu_.set_quit_action([this] { quit_to_launcher(); });
}

void App::adopt_game(std::unique_ptr<Machine> machine) {
    game_ = std::move(machine);
    game_frames_ = 0;
    input_script_.reset();
    if (!options_.input_script.empty()) input_script_.emplace(parse_input_script(options_.input_script));
    script_mask_ = 0;
    state_script_next_ = 0;
}

void App::quit_to_launcher() {
    if (input_) input_->turn_off_fast_forward_toggle();
    stop_rumble();
    auto_save_state();
    menu_.close();
    paused_ = true;
    if (game_) game_->flush_save();
    menu_.set_quit_action({});
    mode_ = ScreenMode::launcher;
}

void App::restart_game() {
    if (game_) {
        game_->flush_save();
        game_.reset();
    }
    paused_ = false;
    start_game();
}

void App::restart_for_achievements() {
    if (!game_) return;
    game_->flush_save();
    game_ = create_machine(true);
    game_frames_ = 0;
    presenter_->reset_blend();
}

void App::rom_chosen() {
    if (game_) {
        // Nothing the player did is lost with the old game: its save goes to disk first.
        game_->flush_save();
        game_.reset();
    }
    paused_ = false;
    menu_.set_quit_action({});
    mode_ = ScreenMode::launcher;
    start_attract();
}

void App::start_attract() {
    if (!rom_chosen_ || options_.test_pattern) return;
    attract_machine_ = create_machine(false);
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
    rom_chosen_ = true;
    rom_ = verdict.image;
    rom_path_ = verdict.path;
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
    // The game being left is saved among the old ROM's slots, which then make way for the new ROM's.
    auto_save_state();
    slots_.reset();
    write_setting(config_, settings::rom_path, std::string(absolute.begin(), absolute.end()));
    write_setting(config_, settings::rom_sha1, verdict.image.sha1);
    rom_chosen_ = true;
    rom_ = verdict.image;
    rom_path_ = verdict.path;
    rom_chosen();
    return true;
}

void App::open_rom_dialog() {
    static const SDL_DialogFileFilter filters[] = {{"Game Boy Advance ROM", "gba"}, {"All files", "*"}};
    const std::string folder = rom_chosen_ ? rom_path_.parent_path().string() : std::string();
    SDL_ShowOpenFileDialog(rom_dialog_answered, this, window_, filters, 2, folder.empty() ? nullptr : folder.c_str(),
                           false);
}

void App::post_chosen_rom(std::filesystem::path path) {
    std::lock_guard lock(dialog_mutex_);
    dialog_results_.chosen_rom = std::move(path);
}

void App::launch() {
    LaunchFacts facts;
    facts.rom_chosen = rom_chosen_;
    facts.rom_problem = rom_message_;
    facts.shift_held = shift_held_at_start();
    facts.play = options_.play;
    facts.autoload = read_setting(config_, settings::autoload);
    // The latest usable slot, or else the first slot that exists but cannot be used.
    int latest = -1;
    if (StateSlots* slots = state_slots()) {
        latest = slots->latest_slot();
        facts.usable_state = latest >= 1;
        for (int slot = 1; slot <= state_slot_count && facts.unusable_state_text.empty(); ++slot)
            facts.unusable_state_text = unusable_slot_text(slots->slot_info(slot));
    }
    const LaunchDecision decision = decide_launch(facts);
    switch (decision.action) {
    case LaunchAction::stay:
        break;
    case LaunchAction::start_game:
        start_game();
        break;
    case LaunchAction::load_latest_state:
        if (const StateLoad load = load_state_quietly(latest); !load.ok)
            report("Couldn't auto-load the save state", load.message);
        break;
    case LaunchAction::report:
        report(decision.title, decision.detail);
        break;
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

void App::set_timed_notice(std::string text, double seconds) {
    timed_notice_.text = std::move(text);
    timed_notice_.expires_ns = SDL_GetTicksNS() + std::uint64_t(seconds * 1e9);
}

void App::show_caption(std::string text, double seconds) {
    if (presenter_) presenter_->show_caption(text, seconds);
}

}  // namespace quillmere
