// GameSession's machines and frames: the chosen ROM, the game and the launcher's machine with their
// BIOS and battery file, one frame of play with everything that follows it, rewind and fast forward.
#include "session/game_session.h"

#include "base/file_io.h"
#include "core/machine_view.h"
#include "core/picture/widescreen.h"
#include "core/save.h"
#include "core/sound/sound.h"
#include "rom/bios_choice.h"
#include "session/frame_latency.h"
#include "storage/battery_path.h"
#include "storage/config.h"
#include "storage/settings_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quillmere {
namespace {

constexpr int battery_failure_ms = 12000;
constexpr int battery_recovered_ms = 4000;

}  // namespace

GameSession::GameSession(Config& config, SessionSetup setup, SessionHost& host)
    : config_(config), setup_(std::move(setup)), host_(host) {
  state_script_ = parse_state_script(setup_.state_script);
  const int slot = read_setting_unclamped(config_, settings::current_slot);
  slot_setting_was_zero_ = slot == 0;
  current_slot_ =
      slot >= settings::current_slot.min && slot <= settings::current_slot.max ? slot : settings::current_slot.fallback;
}

GameSession::~GameSession() {
  if (game_) game_->flush_save();
}

bool GameSession::choose_rom(const RomVerdict& verdict, UnwrittenProgress unwritten) {
  return choose_rom(verdict.image, verdict.path, unwritten);
}

bool GameSession::choose_rom(RomImage image, std::filesystem::path absolute_path, UnwrittenProgress unwritten) {
  // Nothing the player did is lost with the old game: its save goes to disk first.
  if (!end_game(unwritten)) return false;
  attract_.reset();
  slots_.reset();
  rom_chosen_ = true;
  rom_ = std::move(image);
  rom_path_ = std::move(absolute_path);
  return true;
}

std::filesystem::path GameSession::battery_path() const {
  return rom_chosen_ ? battery_save_path(config_.data_dir(), rom_path_, rom_.sha1) : std::filesystem::path();
}

std::unique_ptr<Machine> GameSession::create_machine(bool for_game, std::string& bios_message) {
  if (!rom_chosen_) return nullptr;
  // The machine behind the launcher never writes a battery file.
  std::unique_ptr<Machine> machine = Machine::create(rom_.bytes, for_game ? battery_path() : std::filesystem::path());
  machine->verbose = setup_.verbose;
  const BiosChoice bios = choose_bios(
      setup_.bios_option, setup_.use_bios_setting ? read_setting(config_, settings::bios_path) : std::string());
  if (for_game) real_bios_ = bios.ok;
  if (bios.ok) {
    machine->install_bios(bios.bytes);
    // The title screen behind the launcher starts directly.
    machine->boot_bios = for_game && setup_.boot_bios;
  } else {
    bios_message = bios.message;
  }
  machine->reset();
  // Loaded by the reset above; without a path it is never written.
  if (setup_.read_only_battery) machine->save_path.clear();
  return machine;
}

bool GameSession::start() {
  if (!game_) {
    std::string bios_message;
    std::unique_ptr<Machine> machine = create_machine(true, bios_message);
    if (!machine) return false;
    if (!bios_message.empty()) {
      // A headless run stops on a BIOS it was told to use; the window plays on with the built-in one.
      if (!setup_.use_bios_setting) return false;
      host_.report("BIOS file not used", bios_message);
    }
    adopt_game(std::move(machine));
  }
  // The slots exist while a game is played, so a legacy state has moved in and the current slot is
  // settled before a hotkey uses it. A run without play (headless) leaves the data folder as it is:
  // it reads the settings and writes the battery file, nothing else.
  if (setup_.play_features) slots();
  attract_.reset();
  paused_ = false;
  player_pause_.resume();
  stop_rumble();
  return true;
}

void GameSession::adopt_game(std::unique_ptr<Machine> machine) {
  game_ = std::move(machine);
  game_id_ = ++games_started_;
  game_frames_ = 0;
  input_script_.reset();
  if (!setup_.input_script.empty()) input_script_.emplace(parse_input_script(setup_.input_script));
  state_script_next_ = 0;
  if (achievements_) achievements_->game_started(*game_, rom_.bytes);
}

void GameSession::pause_for_launcher() {
  stop_rumble();
  auto_save_state();
  paused_ = true;
  if (game_) game_->flush_save();
}

bool GameSession::may_end_game(UnwrittenProgress unwritten) {
  const bool lacking = unwritten_battery().has_value();
  return !lacking || unwritten == UnwrittenProgress::discard;
}

bool GameSession::end_game(UnwrittenProgress unwritten) {
  if (!may_end_game(unwritten)) return false;
  game_.reset();
  paused_ = false;
  return true;
}

bool GameSession::restart_for_achievements(UnwrittenProgress unwritten) {
  if (!game_) return true;
  if (!may_end_game(unwritten)) return false;
  std::string bios_message;
  adopt_game(create_machine(true, bios_message));
  if (!bios_message.empty()) host_.report("BIOS file not used", bios_message);
  return true;
}

void GameSession::flush_battery() {
  if (game_) game_->flush_save();
}

std::optional<UnwrittenSave> GameSession::unwritten_battery() {
  if (!game_) return std::nullopt;
  game_->flush_save();
  if (!game_->save_dirty || game_->save_path.empty()) return std::nullopt;
  return unwritten_save(*game_);
}

bool GameSession::export_unwritten_battery(const std::filesystem::path& destination, std::string& message) {
  if (!game_) {
    message = "There is no game running.";
    return false;
  }
  std::string why;
  if (!write_file_atomic(destination, std::span<const u8>(game_->save_mem, battery_size(*game_)), &why)) {
    message = "Could not write " + destination.string() + ": " + why;
    return false;
  }
  message = "The save was written to " + destination.string() + ".";
  return true;
}

void GameSession::restart_from_battery_file() {
  // The imported file is the save now: the old machine goes without writing its memory over it.
  game_.reset();
  paused_ = false;
  host_.show_game();
}

void GameSession::stop_attract() { attract_.reset(); }

std::string GameSession::start_attract() {
  std::string bios_message;
  attract_ = create_machine(false, bios_message);
  return bios_message;
}

ShownPicture GameSession::game_picture() const { return game_ ? machine_picture(*game_) : ShownPicture{}; }

ShownPicture GameSession::attract_frame() {
  samples_.clear();
  if (!attract_) return {};
  attract_->run_frame();
  take_samples(*attract_, samples_);
  return machine_picture(*attract_);
}

ShownPicture GameSession::run_frame(std::uint16_t keys, bool shown, int wide_margin) {
  samples_.clear();
  if (!game_) return {};
  game_->set_wide_margin(wide_margin);
  if (setup_.verbose && setup_.play_features && input_script_) log_frame_latency(keys);
  if (input_script_) keys |= input_script_->mask_for_frame(int(std::min<long long>(game_frames_, 0x7FFFFFFF)));
  game_->set_keys(keys);
  game_->run_frame();
  after_real_frame();
  take_samples(*game_, samples_);
  if (!setup_.play_features) return machine_picture(*game_);
  if (!hardcore_active() && read_setting(config_, settings::rewind_enabled)) {
    rewind_.follow(game_id_);
    rewind_.capture(*game_);
  }
  return run_ahead_of(shown);
}

void GameSession::after_real_frame() {
  // The battery file is written here, between frames, a second after the game saved.
  if (game_->battery_write_due()) game_->flush_save();
  if (const auto notice = battery_watch_.observe(game_id_, *game_)) {
    host_.notify({notice->title,
                  notice->detail,
                  notice->error ? NoticeKind::error : NoticeKind::success,
                  notice->error ? battery_failure_ms : battery_recovered_ms,
                  {}});
  }
  ++game_frames_;
  ++emulated_frames_;
  if (!setup_.play_features) return;
  apply_game_memory();
  if (achievements_) achievements_->emulated_frame(*game_);
  run_state_script();
}

void GameSession::apply_game_memory() {
  RumbleSettings rumble;
  rumble.enabled = read_setting(config_, settings::rumble);
  rumble.strength_percent = read_setting_unclamped(config_, settings::rumble_strength);
  rumble.speed_multiplier = speed_.multiplier();
  rumble_.play_rumble(rumble_.detect_hits(MachineView(*game_).work_ram()), rumble,
                      [this](std::uint16_t low, std::uint16_t high, std::uint32_t ms) { host_.rumble(low, high, ms); });
  if (hardcore_active()) return;
  const CheatFlags cheats{read_setting(config_, settings::cheat_hp), read_setting(config_, settings::cheat_pp),
                          read_setting(config_, settings::cheat_coins)};
  // Writing through the work RAM's writable view counts all of it as changed for run-ahead's
  // checkpoint, so the view is taken only while a cheat is on.
  if (cheats.hp || cheats.pp || cheats.coins) apply_cheats(writable_work_ram(*game_), cheats);
}

void GameSession::stop_rumble() {
  rumble_.stop_rumble([this](std::uint16_t low, std::uint16_t high, std::uint32_t ms) { host_.rumble(low, high, ms); });
}

ShownPicture GameSession::run_ahead_of(bool shown) {
  // Fast forward shows every other frame or fewer and rewind steps back: both run without it, and
  // it comes back a frame at a time. Frames whose picture nobody sees need none.
  const int level = run_ahead_level_.next(run_ahead_setting(), speed_.multiplier() > 1);
  if (shown) run_ahead_shown_ = run_ahead_.failed() ? 0 : level;
  if (!shown || level == 0 || run_ahead_.failed()) return machine_picture(*game_);
  const ShownPicture ahead = run_ahead_.run(*game_, level);
  if (run_ahead_.failed()) {
    run_ahead_shown_ = 0;
    host_.notify({"Run-ahead turned off",
                  "The game's state could not be saved or restored between frames.",
                  NoticeKind::error,
                  6000,
                  {}});
    return machine_picture(*game_);
  }
  return ahead;
}

int GameSession::run_ahead_setting() const {
  return setup_.run_ahead >= 0 ? setup_.run_ahead : read_setting(config_, settings::run_ahead);
}

void GameSession::log_frame_latency(std::uint16_t player_keys) {
  constexpr int window = 30;
  const int frame = int(std::min<long long>(game_frames_, 0x7FFFFFFF - window));
  InputScript script = *input_script_;
  const std::uint16_t before = frame > 0 ? script.mask_for_frame(frame - 1) : 0;
  const std::uint16_t pressed = std::uint16_t(script.mask_for_frame(frame) & ~before);
  if (pressed == 0) return;
  // The press counts as held while the script holds all of its buttons.
  int hold = 0;
  while (hold < window && (script.mask_for_frame(frame + hold) & pressed) == pressed) ++hold;

  std::vector<std::uint8_t> moment;
  game_->save_snapshot_into(moment);
  auto with_press = Machine::create(rom_.bytes, {});
  auto without_press = Machine::create(rom_.bytes, {});
  if (!with_press->load_snapshot(moment).ok || !without_press->load_snapshot(moment).ok) return;
  InputScript script_with = *input_script_, script_without = *input_script_;
  const KeysForFrame with = [&](int i) { return std::uint16_t(player_keys | script_with.mask_for_frame(frame + i)); };
  const KeysForFrame without = [&](int i) {
    const std::uint16_t keys = std::uint16_t(player_keys | script_without.mask_for_frame(frame + i));
    return i < hold ? std::uint16_t(keys & ~pressed) : keys;
  };
  const int run_ahead = run_ahead_frames(run_ahead_setting());
  const int shown = frames_until_keys_show(*with_press, *without_press, with, without, run_ahead, window);
  if (shown < 0) {
    std::fprintf(stderr,
                 "quillmere: frame latency: the press at game frame %d showed nothing within %d frames "
                 "(run-ahead %d)\n",
                 frame, window, run_ahead);
  } else {
    std::fprintf(stderr,
                 "quillmere: frame latency: the press at game frame %d showed after %d frames "
                 "(run-ahead %d)\n",
                 frame, shown, run_ahead);
  }
}

ShownPicture GameSession::rewind_step(int wide_margin) {
  // One step back per frame, two emulated frames each: twice normal speed, without sound.
  samples_.clear();
  stop_rumble();
  run_ahead_level_.next(0, true);
  if (!game_) return {};
  const std::span<const std::uint8_t> snapshot = rewind_.step_back();
  if (snapshot.empty() || !game_->load_snapshot(snapshot).ok) return {};
  // The snapshot holds the 240-column picture only; the widescreen one is drawn again.
  game_->set_wide_margin(wide_margin);
  redraw_wide_frame(*game_);
  return machine_picture(*game_);
}

GameSession::RewindUse GameSession::rewind_use() const {
  // Two frames a capture, at the machine's frame rate.
  constexpr double frames_per_second = 59.72750056960583;
  return {rewind_.memory_bytes(), double(rewind_.entry_count()) * 2.0 / frames_per_second};
}

SpeedDecision GameSession::update_speed(const SpeedKeys& keys, bool playing) {
  rewind_.follow(game_id());
  rewind_.set_length(std::atoi(settings::choices::rewind_length[read_setting(config_, settings::rewind_length)]));
  SpeedInputs in;
  in.playing = playing && game_;
  in.rewind_held = keys.rewind_held;
  in.fast_forward_held = keys.fast_forward_held;
  in.fast_forward_toggle = keys.fast_forward_toggle;
  in.hardcore = hardcore_active();
  in.rewind_enabled = read_setting(config_, settings::rewind_enabled);
  in.slow_motion_held = keys.slow_motion_held;
  in.fast_forward = read_choice<FastForwardSpeed>(config_, settings::fast_forward);
  in.history_empty = !rewind_.has_history();
  const SpeedDecision decision = speed_.update(in);
  if (decision.clear_history) rewind_.clear();
  return decision;
}

void GameSession::run_state_script() {
  while (state_script_next_ < state_script_.size() && state_script_[state_script_next_].frame <= game_frames_) {
    const StateScriptItem item = state_script_[state_script_next_++];
    if (item.operation == 's') save_to_slot(item.slot);
    else load_slot(item.slot);
  }
}

void GameSession::game_moved() {
  rewind_.clear();
  stop_rumble();
  host_.game_moved();
}

}  // namespace quillmere
