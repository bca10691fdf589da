// The stand-in game played in-process the way the window plays it: key events go through the input
// system to the game session, the menu's key stays out of the game, the state hotkeys save, select
// and load slots, and the launcher's Continue goes on from the latest state. Time is counted in
// emulated frames, so a busy machine makes these slower, never wrong.
#include "support/virtual_pads.h"

#include "app/app_rules.h"
#include "app/audio_output.h"
#include "app/session_hotkeys.h"
#include "app/window_presence.h"
#include "core/machine_view.h"
#include "rom/rom_check.h"
#include "session/game_session.h"
#include "storage/config.h"
#include "storage/data_folder.h"
#include "storage/state_slots.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace quillmere {
namespace {

// The window's side of the session: notices are kept, a load that wants the game shown starts it.
struct RecordingHost final : SessionHost {
  GameSession* session = nullptr;
  std::vector<std::string> notices;
  int shown = 0;
  void notify(const SessionNotice& notice) override { notices.push_back(notice.title); }
  void report(const std::string& title, const std::string&) override { notices.push_back(title); }
  void rumble(std::uint16_t, std::uint16_t, std::uint32_t) override {}
  void game_moved() override {}
  void show_game() override {
    ++shown;
    if (session) session->start();
  }
};

class Play : public test::InputTest {
 protected:
  void SetUp() override {
    test::InputTest::SetUp();
    open_session();
  }
  void TearDown() override {
    session.reset();
    test::InputTest::TearDown();
  }
  // A session as the program opens one: the stand-in chosen, the hotkeys wired as the window
  // wires them (they act only while the game runs).
  void open_session() {
    host.session = nullptr;
    session.reset();
    config.emplace(DataFolder{folder});
    session = std::make_unique<GameSession>(*config, SessionSetup{}, host);
    host.session = session.get();
    const RomVerdict verdict = check_rom(QUILLMERE_CART_DIR "/standin.gba");
    ASSERT_TRUE(verdict.ok) << verdict.message;
    session->choose_rom(verdict);
    input->set_handlers(session_hotkeys(*session, [this] { return playing; }));
  }
  // Frames as the window runs them: each with the keys held at its start.
  void play(int frames) {
    for (int i = 0; i < frames; ++i) session->run_frame(input->gba_mask(), true, 0);
  }
  // A key pressed and released with a few frames between, so the game sees it.
  void tap(SDL_Scancode key) {
    key_event(key, true);
    play(3);
    key_event(key, false);
    play(3);
  }
  std::string battery() const { return test::read_text(session->battery_path()); }
  bool game_saved() const { return battery().find_first_not_of('\xFF') != std::string::npos; }
  std::uint64_t frame_count() const { return MachineView(*session->game()).frame_count(); }
  std::uint64_t slot_frames(int slot) { return session->slots()->slot_info(slot).play_frames; }

  bool playing = true;  // the game screen with the menu closed
  std::filesystem::path folder = test::fresh_folder();
  std::optional<Config> config;
  RecordingHost host;
  std::unique_ptr<GameSession> session;
};

// Start leaves the title for the first room, where Select saves to the EEPROM; the game writes
// its battery file a second after that.
TEST_F(Play, KeysReachTheGameButNotTheKeyThatClosedTheMenu) {
  ASSERT_TRUE(session->start());
  play(60);
  tap(SDL_SCANCODE_RETURN);  // Start: a new game
  play(60);

  // Backspace is also Select. Held when the menu closed, it stays out of the game until released.
  const bool handled_by_menu = true;
  SDL_Event down{};
  down.type = SDL_EVENT_KEY_DOWN;
  down.key.scancode = SDL_SCANCODE_BACKSPACE;
  down.key.down = true;
  keys.insert(SDL_SCANCODE_BACKSPACE);
  input->handle_event(down, handled_by_menu);
  input->suppress_held_inputs();
  play(120);
  EXPECT_FALSE(game_saved()) << "the key that closed the menu reached the game as Select";
  key_event(SDL_SCANCODE_BACKSPACE, false);
  play(3);

  tap(SDL_SCANCODE_BACKSPACE);
  play(90);
  EXPECT_TRUE(game_saved()) << "Select did not reach the game";
}

TEST_F(Play, HotkeysSaveSelectAndLoadSlots) {
  ASSERT_TRUE(session->start());
  play(120);
  tap(SDL_SCANCODE_PAGEUP);  // quick save into the current slot, 1
  ASSERT_TRUE(session->slots()->slot_info(1).usable()) << "Page Up saved nothing";
  const std::uint64_t first = slot_frames(1);
  play(120);
  tap(SDL_SCANCODE_F9);  // to a new slot: 2, which becomes current
  ASSERT_TRUE(session->slots()->slot_info(2).usable()) << "F9 saved nothing";
  EXPECT_EQ(session->current_slot(), 2);
  const std::uint64_t second = slot_frames(2);
  EXPECT_GT(second, first);

  playing = false;  // behind the menu the hotkeys do nothing
  tap(SDL_SCANCODE_F9);
  EXPECT_FALSE(session->slots()->slot_info(3).exists);
  playing = true;

  tap(SDL_SCANCODE_F6);  // back to slot 1
  EXPECT_EQ(session->current_slot(), 1);
  key_event(SDL_SCANCODE_PAGEDOWN, true);  // load slot 1
  EXPECT_EQ(frame_count(), first) << "Page Down did not load slot 1";
  key_event(SDL_SCANCODE_PAGEDOWN, false);
  play(10);

  // Leaving writes the automatic state into the current slot: it went on from slot 1's moment.
  session->auto_save_state();
  EXPECT_GE(slot_frames(1), first);
  EXPECT_LT(slot_frames(1), second);
  EXPECT_NE(test::read_text(folder / "settings.ini").find("states.current_slot = 1\r\n"), std::string::npos);
  EXPECT_NE(std::find(host.notices.begin(), host.notices.end(), "State loaded from slot 1"), host.notices.end());
}

// 400 frames played and left; at the next start the launcher offers Continue, which loads the
// latest state rather than starting from power-on.
TEST_F(Play, ContinueGoesOnFromTheLatestState) {
  ASSERT_TRUE(session->start());
  play(400);
  session->auto_save_state();
  open_session();
  ASSERT_FALSE(session->has_game());

  // The launcher offers Continue for the latest usable slot.
  const int latest = session->slots()->latest_slot();
  ASSERT_EQ(latest, 1) << "leaving wrote no automatic state";
  EXPECT_TRUE(session->load_slot(latest));
  ASSERT_TRUE(session->has_game());
  EXPECT_EQ(host.shown, 1) << "the loaded game is not shown";
  EXPECT_GE(frame_count(), 400u) << "Continue did not load the latest state";
  play(60);
  EXPECT_GE(frame_count(), 460u);
}

// The window's passes with its pause rules: the pause key and "Next frame" through the input system,
// the window's own events through WindowPresence, the sound into an audio stream no device drains
// (so its queue shows every sample that went in).
class Paused : public Play {
 protected:
  void SetUp() override {
    Play::SetUp();
    const SDL_AudioSpec format{SDL_AUDIO_S16LE, 2, 32768};
    stream = SDL_CreateAudioStream(&format, &format);
    ASSERT_NE(stream, nullptr) << SDL_GetError();
    audio.set_stream(stream);
    HotkeyHandlers handlers = session_hotkeys(*session, [this] { return playing; });
    // Resuming drops what was queued, as the window does, so nothing stale plays.
    handlers.toggle_pause = [this] {
      if (!session->player_pause().toggle()) audio.clear();
    };
    handlers.frame_advance = [this] { session->player_pause().step(); };
    input->set_handlers(handlers);
  }
  void TearDown() override {
    audio.set_stream(nullptr);
    SDL_DestroyAudioStream(stream);
    Play::TearDown();
  }
  // One pass of one frame, decided as the window decides it.
  void pass() {
    PassFacts facts;
    facts.in_game = facts.game = session->has_game();
    facts.held = session->player_pause().paused() && !session->player_pause().step_pending();
    facts.away = presence.away(rules);
    if (pass_frame(facts) != PassFrame::play) return;
    const bool single_step = session->player_pause().paused();
    session->player_pause().take_frame();
    session->run_frame(input->gba_mask(), true, 0);
    if (!single_step) audio.queue_frame_audio(session->samples(), AudioLevelInputs{});
  }
  void passes(int count) {
    for (int i = 0; i < count; ++i) pass();
  }
  void window_event(SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    presence.handle(event);
  }
  int queued() const { return SDL_GetAudioStreamQueued(stream); }
  std::vector<std::uint16_t> screen() const {
    const auto pixels = MachineView(*session->game()).screen();
    return {pixels.begin(), pixels.end()};
  }

  SDL_AudioStream* stream = nullptr;
  AudioOutput audio{false};
  WindowPresence presence;
  AwayRules rules;
};

TEST_F(Paused, PauseHoldsTheGameAndItsSoundAndNextFrameRunsExactlyOne) {
  ASSERT_TRUE(session->start());
  passes(5);  // the queue is far from full: every frame's sound would go in
  key_event(SDL_SCANCODE_P, true);
  key_event(SDL_SCANCODE_P, false);
  const std::uint64_t frames = frame_count();
  const int sound = queued();
  ASSERT_GT(sound, 0);
  ASSERT_FALSE(audio_queue_full(sound + 4 * int(audio_bytes_per_frame), 1));
  passes(100);
  EXPECT_EQ(frame_count(), frames) << "the paused game ran";
  EXPECT_EQ(queued(), sound) << "the paused game queued sound";

  for (int step = 1; step <= 3; ++step) {
    key_event(SDL_SCANCODE_LEFTBRACKET, true);
    key_event(SDL_SCANCODE_LEFTBRACKET, false);
    passes(20);
    EXPECT_EQ(frame_count(), frames + std::uint64_t(step)) << "Next frame ran another number of frames";
  }
  EXPECT_EQ(queued(), sound) << "a single frame's sound is dropped";

  key_event(SDL_SCANCODE_P, true);
  key_event(SDL_SCANCODE_P, false);
  EXPECT_EQ(queued(), 0);
  passes(10);
  EXPECT_EQ(frame_count(), frames + 3 + 10);
  EXPECT_GT(queued(), 0) << "the resumed game is not heard";
}

TEST_F(Paused, TheWindowAwayStopsTheGameWhichResumesWhereItStood) {
  ASSERT_TRUE(session->start());
  passes(120);
  const std::uint64_t straight_frames = frame_count();
  const std::vector<std::uint16_t> straight = screen();

  // The same game again, minimised halfway and restored, then hidden and shown.
  ASSERT_NO_FATAL_FAILURE(open_session());
  ASSERT_TRUE(session->start());
  passes(40);
  window_event(SDL_EVENT_WINDOW_MINIMIZED);
  passes(50);
  EXPECT_EQ(frame_count(), 40u);
  window_event(SDL_EVENT_WINDOW_RESTORED);
  passes(40);
  window_event(SDL_EVENT_WINDOW_HIDDEN);
  passes(50);
  EXPECT_EQ(frame_count(), 80u);
  window_event(SDL_EVENT_WINDOW_SHOWN);
  passes(40);
  EXPECT_EQ(frame_count(), straight_frames);
  EXPECT_EQ(screen(), straight) << "the game did not go on exactly where it stood";

  // Losing the focus pauses only when the player chose so.
  window_event(SDL_EVENT_WINDOW_FOCUS_LOST);
  passes(5);
  EXPECT_EQ(frame_count(), straight_frames + 5);
  rules.when_unfocused = true;
  passes(5);
  EXPECT_EQ(frame_count(), straight_frames + 5);
  window_event(SDL_EVENT_WINDOW_FOCUS_GAINED);
  passes(5);
  EXPECT_EQ(frame_count(), straight_frames + 10);
  // With "Pause while minimised or hidden" off, a minimised game plays on.
  rules.when_hidden = false;
  window_event(SDL_EVENT_WINDOW_MINIMIZED);
  passes(5);
  EXPECT_EQ(frame_count(), straight_frames + 15);
}

}  // namespace
}  // namespace quillmere
