// The game session across starts, restarts and imports on the stand-in game: what belongs to one
// game (its rewind history) never carries over into the next, and the automatic state written when
// the game is left never takes the place of a state the player saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/machine.h"
#include "core/machine_view.h"
#include "rom/rom_check.h"
#include "session/game_session.h"
#include "storage/config.h"
#include "storage/data_folder.h"
#include "support/temp_folder.h"

// Forced address reuse, for this whole test program: the block of a freed machine is handed to the next
// machine made, as the system's allocator often does by itself (and as it did when the fault showed).
namespace {

std::mutex parked_mutex;
void* parked_machine = nullptr;

bool machine_sized(std::size_t size) { return size == sizeof(quillmere::Machine); }

}  // namespace

void* operator new(std::size_t size, std::align_val_t align) {
  if (machine_sized(size)) {
    std::lock_guard lock(parked_mutex);
    if (void* block = std::exchange(parked_machine, nullptr)) return block;
  }
  const std::size_t alignment = static_cast<std::size_t>(align);
  if (void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }

void operator delete(void* block, std::size_t size, std::align_val_t) noexcept {
  if (block && machine_sized(size)) {
    std::lock_guard lock(parked_mutex);
    if (!parked_machine) {
      parked_machine = block;
      return;
    }
  }
  std::free(block);
}

namespace quillmere {
namespace {

// The window's side: a restart or an import that wants the game shown starts it, as the window does.
struct StartingHost final : SessionHost {
  void notify(const SessionNotice&) override {}
  void report(const std::string&, const std::string&) override {}
  void rumble(std::uint16_t, std::uint16_t, std::uint32_t) override {}
  void game_moved() override {}
  void show_game() override { session->start(); }
  GameSession* session = nullptr;
};

struct Session {
  explicit Session(const std::filesystem::path& folder, SessionSetup setup = {}) : config(DataFolder{folder}) {
    session = std::make_unique<GameSession>(config, setup, host);
    host.session = session.get();
    const RomVerdict verdict = check_rom(QUILLMERE_CART_DIR "/standin.gba");
    EXPECT_TRUE(verdict.ok) << verdict.message;
    session->choose_rom(verdict);
  }
  // Passes of the window's loop while the game is played.
  void play(int frames) {
    for (int i = 0; i < frames; ++i) {
      session->update_speed({}, true);
      session->run_frame(0, true, 0);
    }
  }
  // The first pass after the game came back: the player holds rewind.
  bool rewind_goes_back() {
    SpeedKeys keys;
    keys.rewind_held = true;
    session->update_speed(keys, true);
    return session->has_rewind_history() || session->rewind_step(0).pixels != nullptr;
  }

  Config config;
  StartingHost host;
  std::unique_ptr<GameSession> session;
};

TEST(GameLifecycle, RestartsNeverKeepThePreviousGamesRewindHistory) {
  Session s(test::fresh_folder());
  ASSERT_TRUE(s.session->start());
  std::set<GameId> ids;
  for (int cycle = 0; cycle < 5; ++cycle) {
    SCOPED_TRACE(cycle);
    ids.insert(s.session->game_id());
    const Machine* before = s.session->game();
    s.play(30);
    ASSERT_TRUE(s.session->has_rewind_history());
    // Quit to launcher, then Restart.
    s.session->pause_for_launcher();
    s.session->end_game();
    ASSERT_TRUE(s.session->start());
    ASSERT_EQ(s.session->game(), before) << "the new machine took the old one's place";
    EXPECT_FALSE(s.rewind_goes_back()) << "rewind would go back into the game before the restart";
  }
  ids.insert(s.session->game_id());
  EXPECT_EQ(ids.size(), 6u) << "every game has its own number";
}

TEST(GameLifecycle, AnImportedBatterySaveStartsAGameWithoutHistory) {
  Session s(test::fresh_folder());
  ASSERT_TRUE(s.session->start());
  for (int import = 0; import < 5; ++import) {
    SCOPED_TRACE(import);
    s.play(30);
    ASSERT_TRUE(s.session->has_rewind_history());
    const GameId before = s.session->game_id();
    const Machine* machine_before = s.session->game();
    s.session->restart_from_battery_file();  // the Saves page after it wrote the imported file
    ASSERT_EQ(s.session->game(), machine_before) << "the new machine took the old one's place";
    EXPECT_NE(s.session->game_id(), before);
    EXPECT_FALSE(s.rewind_goes_back()) << "rewind would bring back the machine from before the import";
  }
}

std::string slot_file(Session& s, int slot, const char* extension) {
  return test::read_text(s.session->slots()->slot_path(slot, extension));
}

// Page Up to slot 4, Quit to launcher, Restart, quit again: slot 4 still holds the player's state,
// the automatic ones went to empty slots, and Continue resumes from the one written last.
TEST(AutomaticState, NeverReplacesTheStateThePlayerSaved) {
  Session s(test::fresh_folder());
  ASSERT_TRUE(s.session->start());
  s.session->set_current_slot(4);
  s.play(90);
  ASSERT_TRUE(s.session->quick_save());
  const std::string players = slot_file(s, 4, ".qmst");
  ASSERT_FALSE(players.empty());

  s.play(30);
  s.session->pause_for_launcher();  // Quit to launcher
  EXPECT_EQ(slot_file(s, 4, ".qmst"), players);
  EXPECT_FALSE(std::filesystem::exists(s.session->slots()->slot_path(4, ".bak"))) << "slot 4 was never replaced";
  ASSERT_TRUE(s.session->slots()->slot_info(1).automatic) << "the automatic state took the first empty slot";
  EXPECT_FALSE(s.session->slots()->slot_info(4).automatic);

  s.session->end_game();  // Restart
  ASSERT_TRUE(s.session->start());
  s.play(90);
  s.session->pause_for_launcher();
  EXPECT_EQ(slot_file(s, 4, ".qmst"), players) << "the player's state survives a second quit";
  EXPECT_EQ(s.session->current_slot(), 4) << "Page Up still saves to the player's slot";
  ASSERT_TRUE(s.session->slots()->slot_info(2).automatic);

  // Continue: the latest state is the automatic one from the last quit, 90 frames into the new game.
  const int latest = s.session->slots()->latest_slot();
  EXPECT_EQ(latest, 2);
  s.session->end_game();
  ASSERT_TRUE(s.session->load_quietly(latest).ok);
  EXPECT_EQ(MachineView(*s.session->game()).frame_count(), s.session->slots()->slot_info(2).play_frames);

  // The player's save over the automatic state makes it theirs.
  s.session->set_current_slot(2);
  ASSERT_TRUE(s.session->quick_save());
  EXPECT_FALSE(s.session->slots()->slot_info(2).automatic);
}

TEST(AutomaticState, TheCurrentSlotWhenItIsEmptyOrAutomatic) {
  Session s(test::fresh_folder());
  ASSERT_TRUE(s.session->start());
  s.session->set_current_slot(6);
  s.play(70);
  s.session->pause_for_launcher();
  ASSERT_TRUE(s.session->slots()->slot_info(6).automatic);
  const std::string first = slot_file(s, 6, ".qmst");
  ASSERT_TRUE(s.session->start());  // Resume
  s.play(70);
  s.session->auto_save_state();
  EXPECT_NE(slot_file(s, 6, ".qmst"), first) << "the automatic state replaces the automatic one";
  EXPECT_EQ(slot_file(s, 6, ".bak"), first);
  for (int slot = 1; slot <= state_slot_count; ++slot) {
    if (slot == 6) continue;
    EXPECT_FALSE(s.session->slots()->slot_has_file(slot)) << slot;
  }
}

TEST(AutomaticState, SkippedWithAWordWhenEverySlotIsThePlayers) {
  Session s(test::fresh_folder());
  ASSERT_TRUE(s.session->start());
  s.play(70);
  for (int slot = 1; slot <= state_slot_count; ++slot) ASSERT_TRUE(s.session->save_to_slot(slot));
  std::vector<std::string> players;
  for (int slot = 1; slot <= state_slot_count; ++slot) players.push_back(slot_file(s, slot, ".qmst"));
  s.play(10);
  testing::internal::CaptureStderr();
  s.session->pause_for_launcher();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quillmere: auto save failed: every slot holds a state saved by the player, and none was replaced\n");
  for (int slot = 1; slot <= state_slot_count; ++slot) EXPECT_EQ(slot_file(s, slot, ".qmst"), players[slot - 1]);
}

// Before the program ends: the game's save that its battery file lacks is told (with the notice's
// reason) and can be written elsewhere, byte for byte what the battery file would have held.
TEST(UnwrittenBattery, ToldBeforeTheEndAndWrittenElsewhereOnRequest) {
  const std::filesystem::path folder = test::fresh_folder();
  SessionSetup setup;
  setup.input_script = "30:8,32:0,40:10,100:0,110:4,112:0";  // the game saves at frame 110
  Session s(folder / "data", setup);
  ASSERT_TRUE(s.session->start());
  const std::filesystem::path battery = s.session->battery_path();
  std::filesystem::create_directories(battery);  // its name is taken by a folder
  s.play(100);
  EXPECT_FALSE(s.session->unwritten_battery()) << "nothing to write before the game saved";
  s.play(80);
  const auto unwritten = s.session->unwritten_battery();
  ASSERT_TRUE(unwritten);
  EXPECT_EQ(unwritten->notice.title, "The game's save could not be written");
  EXPECT_EQ(unwritten->notice.detail,
            "Is a directory: " + battery.string() +
                ". Your progress is kept in memory, and writing is tried again until it works.");
  EXPECT_EQ(unwritten->at_exit, "The game's save could not be written: Is a directory: " + battery.string() +
                                    ". The progress made since it was last written is lost.");

  std::string message;
  ASSERT_TRUE(s.session->export_unwritten_battery(folder / "elsewhere.sav", message)) << message;
  EXPECT_EQ(message, "The save was written to " + (folder / "elsewhere.sav").string() + ".");
  EXPECT_FALSE(s.session->export_unwritten_battery(folder / "missing" / "elsewhere.sav", message));
  EXPECT_EQ(message.rfind("Could not write " + (folder / "missing" / "elsewhere.sav").string() + ": ", 0), 0u)
      << message;

  std::filesystem::remove(battery);
  EXPECT_FALSE(s.session->unwritten_battery()) << "written on the last try";
  const std::string exported = test::read_text(folder / "elsewhere.sav");
  EXPECT_EQ(exported.size(), 8192u);
  EXPECT_EQ(test::read_text(battery), exported);
}

// Every call that ends the game's machine keeps it while its battery file lacks the game's progress
// (the window asks the player then); it goes ahead once the file could be written, or when told to
// discard that progress.
TEST(UnwrittenBattery, NoEndingOfTheGameLosesItsProgressUnasked) {
  const RomVerdict verdict = check_rom(QUILLMERE_CART_DIR "/standin.gba");
  ASSERT_TRUE(verdict.ok) << verdict.message;
  struct Ending {
    const char* name;
    std::function<bool(GameSession&, UnwrittenProgress)> end;
  };
  const Ending endings[] = {
      {"Restart", [](GameSession& g, UnwrittenProgress u) { return g.end_game(u); }},
      {"another ROM", [&](GameSession& g, UnwrittenProgress u) { return g.choose_rom(verdict, u); }},
      {"the hardcore restart", [](GameSession& g, UnwrittenProgress u) { return g.restart_for_achievements(u); }},
  };
  for (const Ending& ending : endings) {
    for (const bool written_again : {true, false}) {
      SCOPED_TRACE(std::string(ending.name) + (written_again ? ", written again" : ", discarded"));
      SessionSetup setup;
      setup.input_script = "30:8,32:0,40:10,100:0,110:4,112:0";  // the game saves at frame 110
      Session s(test::fresh_folder(), setup);
      ASSERT_TRUE(s.session->start());
      const std::filesystem::path battery = s.session->battery_path();
      std::filesystem::create_directories(battery);  // its name is taken by a folder
      s.play(180);
      const GameId game = s.session->game_id();

      EXPECT_FALSE(ending.end(*s.session, UnwrittenProgress::keep));
      EXPECT_EQ(s.session->game_id(), game) << "the game's machine stays";
      EXPECT_TRUE(s.session->unwritten_battery());

      if (written_again) {
        std::filesystem::remove(battery);
        EXPECT_TRUE(ending.end(*s.session, UnwrittenProgress::keep));
        EXPECT_NE(test::read_text(battery).find_first_not_of('\xFF'), std::string::npos) << "the progress is kept";
      } else {
        EXPECT_TRUE(ending.end(*s.session, UnwrittenProgress::discard));
      }
      EXPECT_NE(s.session->game_id(), game) << "the game ended";
    }
  }
}

}  // namespace
}  // namespace quillmere
