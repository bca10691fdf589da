// The game session: the chosen ROM and the game's Machine with its BIOS and battery file, the
// machine behind the launcher, the save-state slots with the current slot, the undo of the last
// load and the status line, rewind and fast forward, run-ahead, rumble and cheats after each frame,
// the input and state scripts, and the achievements client's per-frame hooks. It speaks the
// player's actions and knows no window: the windowed program and the headless runner start their
// game through it, and tests drive it in-process.
#pragma once

#include "base/input_script.h"
#include "rom/rom_check.h"
#include "rom/rom_image.h"
#include "session/battery_notice.h"
#include "session/game_memory.h"
#include "session/player_pause.h"
#include "session/rewind_buffer.h"
#include "session/run_ahead.h"
#include "session/session_actions.h"
#include "session/session_host.h"
#include "session/speed_control.h"
#include "session/state_script.h"
#include "storage/state_slots.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

class Config;

struct SessionSetup {
  std::filesystem::path bios_option;  // --bios; else the "bios.path" setting when allowed below
  bool use_bios_setting = true;       // the window honours "bios.path"; headless runs take --bios alone
  bool boot_bios = true;              // a real BIOS shows its intro before the game (the window)
  bool verbose = false;
  // Rumble, cheats, rewind, run-ahead, the state script and the save-state slots (not headless).
  bool play_features = true;
  int run_ahead = -1;        // --run-ahead: frames for this run; -1: the "display.run_ahead" setting
  std::string input_script;  // --input-script, counted from each game's first frame
  std::string state_script;  // --state-script
  // The battery file is read but never written (a headless run while another copy holds the
  // data folder).
  bool read_only_battery = false;
};

// The held inputs that steer fast forward and rewind in a pass.
struct SpeedKeys {
  bool rewind_held = false;
  bool fast_forward_held = false;
  bool fast_forward_toggle = false;
  bool slow_motion_held = false;
};

class GameSession final : public SessionActions {
 public:
  GameSession(Config& config, SessionSetup setup, SessionHost& host);
  ~GameSession() override;
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  void set_achievements(AchievementHooks* hooks) { achievements_ = hooks; }
  bool hardcore_active() const { return achievements_ && achievements_->hardcore_active(); }

  // The ROM. choose_rom takes a checked one (check_rom's verdict, ok) and drops the game of the
  // old one, writing its battery file first, and the old ROM's slots. While that file lacks the
  // game's progress, nothing changes unless `unwritten` says to discard it (false then).
  bool choose_rom(const RomVerdict& verdict, UnwrittenProgress unwritten = UnwrittenProgress::keep);
  // A loaded image taken as it is (the headless runner checks and reports its dump itself).
  bool choose_rom(RomImage image, std::filesystem::path absolute_path,
                  UnwrittenProgress unwritten = UnwrittenProgress::keep);
  bool rom_chosen() const { return rom_chosen_; }
  const RomImage& rom() const { return rom_; }
  const std::filesystem::path& rom_path() const { return rom_path_; }

  // The game. start() creates it when none exists (false: no ROM chosen, or the BIOS named on
  // the command line was refused by a headless run) and lets it run.
  bool start();
  bool has_game() const override { return game_ != nullptr; }
  bool paused() const { return paused_; }
  // The player's pause key and "Next frame" (a new game, or one resumed from the launcher, runs).
  PlayerPause& player_pause() { return player_pause_; }
  const PlayerPause& player_pause() const { return player_pause_; }
  const Machine* game() const { return game_.get(); }
  // The running game's number: every machine the session makes the game gets a new one, never
  // repeated (no_game without a game).
  GameId game_id() const { return game_ ? game_id_ : no_game; }
  // Whether the rewind history holds a step back.
  bool has_rewind_history() const { return rewind_.has_history(); }
  // What the history holds now: its memory and how many seconds of play it reaches back.
  struct RewindUse {
    std::size_t bytes = 0;
    double seconds = 0.0;
  };
  RewindUse rewind_use() const;
  // The game's machine runs a verified BIOS dump rather than the built-in one.
  bool real_bios() const { return real_bios_; }
  // Leaving for the launcher: the automatic state (when the game ran long enough), the battery
  // file, then paused.
  void pause_for_launcher();
  // Ends the game after writing its battery file (a restart, another ROM). While that file lacks the
  // game's progress, the game stays unless `unwritten` says to discard it (false then).
  bool end_game(UnwrittenProgress unwritten = UnwrittenProgress::keep);
  // A fresh machine for the same game after the achievements client asked for it; the battery file
  // is written first, as end_game does.
  bool restart_for_achievements(UnwrittenProgress unwritten = UnwrittenProgress::keep);
  // The automatic state when the running game is left (not when paused: that was saved already).
  void auto_save_state();

  // The machine behind the launcher: the title screen, never writing a battery file. Returns
  // what to tell the player on the launcher when a named BIOS was refused (empty otherwise).
  std::string start_attract();
  void stop_attract();
  bool has_attract() const { return attract_ != nullptr; }
  const Machine* attract() const { return attract_.get(); }

  // One real frame of the game with `keys` (the input script's are added): the battery file
  // written when due, rumble and cheats, the achievements client, the state script, the rewind
  // history; then, for the frame whose picture is `shown`, the frames ahead. Returns the picture
  // to show. The frame's sound is in samples().
  ShownPicture run_frame(std::uint16_t keys, bool shown, int wide_margin);
  // One step back in the rewind history (no sound); null pixels when there was none to take.
  ShownPicture rewind_step(int wide_margin);
  // One frame of the machine behind the launcher.
  ShownPicture attract_frame();
  std::span<const std::int16_t> samples() const { return samples_; }
  // The picture of the game as it stands (after a load, for the paused game).
  ShownPicture game_picture() const;

  // Fast forward and rewind for this pass of the loop (`playing`: the game runs, the menu closed).
  SpeedDecision update_speed(const SpeedKeys& keys, bool playing);
  bool rewinding() const { return speed_.rewinding(); }
  int fast_forward_multiplier() const { return speed_.multiplier(); }
  // The frames of this pass for the pacing's `paced` (see SpeedControl::frames_for_pass), and whether
  // the pass goes on as fast as possible or sounds at all.
  int frames_for_pass(int paced) { return speed_.frames_for_pass(paced); }
  bool fast_forward_unlimited() const { return speed_.unlimited(); }
  bool speed_audible() const { return speed_.audible(); }
  // Frames the last shown frame ran ahead.
  int run_ahead_shown() const { return run_ahead_shown_; }
  // Frames emulated in the current game (the scripts count these).
  long long game_frames() const { return game_frames_; }
  // Silences a playing rumble pattern (the menu, the launcher, a load).
  void stop_rumble();

  // Save states (session_states.cpp).
  StateSlots* slots() override;
  int current_slot() const override { return current_slot_; }
  void set_current_slot(int slot) override;
  bool save_to_slot(int slot) override;
  bool save_to_new_slot() override;
  // The quick-save hotkey: a new slot when settings::quick_save says so, else the current slot.
  bool quick_save();
  bool load_slot(int slot) override;
  bool can_undo_load() override;
  bool undo_load() override;
  bool rename_slot(int slot, const std::string& label) override;
  bool delete_slot(int slot) override;
  bool export_slot(int slot, const std::filesystem::path& destination) override;
  bool import_slot(int slot, const std::filesystem::path& source) override;
  // Slot selection by the hotkeys: moves the current slot and shows which it is.
  void change_slot(int delta);
  StatusLine status() const override { return {status_, status_error_}; }
  void set_status(std::string text, bool error) override;

  struct StateLoad {
    bool ok = false;
    bool refused = false;  // refused before reading the file: the message is the notice's title
    std::string message;   // why not; empty when nothing was tried (no ROM chosen)
  };
  // A load without the failure notice (the start-up's automatic load reports its own).
  StateLoad load_quietly(int slot);

  std::filesystem::path battery_path() const override;
  void flush_battery() override;
  // Before the program ends: tries once more to write the battery file, and when the game's save
  // memory still holds progress the file lacks, says why (what is lost when the program ends now).
  std::optional<UnwrittenSave> unwritten_battery();
  bool battery_unwritten() override { return unwritten_battery().has_value(); }
  // Writes the save memory the battery file lacks to `destination` instead, as the raw image the
  // battery file would hold; false with the reason in `message`.
  bool export_unwritten_battery(const std::filesystem::path& destination, std::string& message);
  void restart_from_battery_file() override;

 private:
  // A machine for the chosen ROM: the game's (with its battery file, booting a real BIOS when
  // set up so) or the launcher's. `bios_message` gets a refusal of a named BIOS.
  std::unique_ptr<Machine> create_machine(bool for_game, std::string& bios_message);
  // Makes a newly created machine the game, with the scripts counted from its first frame.
  void adopt_game(std::unique_ptr<Machine> machine);
  void after_real_frame();
  void apply_game_memory();
  ShownPicture run_ahead_of(bool shown);
  int run_ahead_setting() const;
  // With --verbose, a press of the input script: how many shown frames until the picture differs
  // from the same frames without it, measured on two copies of the game (the game itself runs on).
  void log_frame_latency(std::uint16_t player_keys);
  // Whether the running game's machine may end: its battery file holds its progress (after one more
  // try), or the caller discards what it lacks.
  bool may_end_game(UnwrittenProgress unwritten);
  void run_state_script();
  // A load or undo moved the game: its history and rumble go, the host forgets the rest.
  void game_moved();

  Config& config_;
  SessionSetup setup_;
  SessionHost& host_;
  AchievementHooks* achievements_ = nullptr;

  bool rom_chosen_ = false;
  RomImage rom_;
  std::filesystem::path rom_path_;

  std::unique_ptr<Machine> game_;
  GameId game_id_ = no_game;
  GameId games_started_ = no_game;
  std::unique_ptr<Machine> attract_;
  bool paused_ = false;
  PlayerPause player_pause_;
  bool real_bios_ = false;
  BatteryWriteWatch battery_watch_;
  long long game_frames_ = 0;      // frames emulated in the current game
  long long emulated_frames_ = 0;  // game frames emulated since the session began

  SpeedControl speed_;
  RewindBuffer rewind_;
  RunAhead run_ahead_;
  RunAheadLevel run_ahead_level_;
  int run_ahead_shown_ = 0;
  Rumble rumble_;
  std::vector<std::int16_t> samples_;

  std::optional<InputScript> input_script_;
  std::vector<StateScriptItem> state_script_;
  std::size_t state_script_next_ = 0;

  int current_slot_ = 1;
  bool slot_setting_was_zero_ = false;  // "states.current_slot" named the legacy automatic state
  std::unique_ptr<StateSlots> slots_;
  std::string status_;
  bool status_error_ = false;
};

}  // namespace quillmere
