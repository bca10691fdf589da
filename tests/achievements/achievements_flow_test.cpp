// The achievements client end to end: a local RetroAchievements server (ra_server.py) with a set
// written for the stand-in cartridge, the real keyring of a private Secret Service (the program
// runs under with_private_keyring.sh), and the stand-in played with scripted input.
#include "achievements/achievements.h"
#include "base/input_script.h"
#include "core/machine.h"
#include "net/http.h"
#include "platform/credential_store.h"
#include "session/run_ahead.h"
#include "storage/config.h"
#include "support/local_server.h"
#include "support/standin_rom.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <rc_client.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace quillmere {
namespace {

using test::LocalServer;
using Clock = std::chrono::steady_clock;

// The token the local server is expected to give for a password sign-in. Tests compare the keyring
// entry with it, store it beforehand to begin with a saved account, and search the data folder for
// it.
constexpr const char* server_token = "tok3n-Qu1ll-5ecret-0a1b2c3d4e5f";
// Walks right from the start: coins near frames 80, 112 and 144.
constexpr const char* walk_right = "30:8,32:0,40:10,300:0";
// Up the path, down the cellar stairs, onto the shrine.
constexpr const char* into_cellar = "30:8,32:0,40:40,98:0,130:82,274:0,280:1,282:0";

struct Toast {
  std::string title;
  std::string text;
  bool icon = false;
  int width = 0;
  int duration_ms = 0;
  int kind = 0;
};

class RetroAchievementsFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new LocalServer({QUILLMERE_PYTHON, QUILLMERE_TEST_SOURCE_DIR "/achievements/ra_server.py", "--rom",
                              QUILLMERE_CART_DIR "/standin.gba"});
  }
  static void TearDownTestSuite() { delete server; }

  void SetUp() override {
    ASSERT_TRUE(server->running());
    server_get("/_reset");
    folder = test::fresh_folder();
    config = std::make_unique<Config>(DataFolder{folder, false, {}});
    config->set_bool("ra.enabled", true);
    setenv("QUILLMERE_RA_HOST", server->url("").c_str(), 1);
    http::set_request_timeouts(http::request_timeouts);
  }
  void TearDown() override {
    client.reset();
    credentials::erase_token(*config, "quill");
  }

  static std::string server_get(const std::string& path) {
    http::DownloadOptions options;
    options.allow_http = true;
    std::string text;
    http::fetch_text(server->url(path), text, options, nullptr);
    return text;
  }

  Achievements& start_client() {
    client = std::make_unique<Achievements>(
        *config, [this](const std::string& title, const std::string& text, const std::uint8_t* rgba, int width, int,
                        int duration_ms, int kind) {
          toasts.push_back({title, text, rgba != nullptr, width, duration_ms, kind});
        });
    return *client;
  }

  // Runs the main loop's per-pass work without a game until `done` holds.
  template <typename Done>
  bool pump(Done done, int limit_ms = 15000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done() && Clock::now() < deadline) {
      client->end_of_frame(nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  void sign_in_with_password(const char* user, const char* password) {
    std::snprintf(client->user_input(), Achievements::user_input_size, "%s", user);
    std::snprintf(client->password_input(), Achievements::password_input_size, "%s", password);
    client->sign_in();
  }

  bool signed_in() { return client->sign_in_state() == SignInState::signed_in; }
  bool settled() { return client->sign_in_state() != SignInState::signing_in; }

  // Plays `script` on the machine for `frames` frames as the main loop would.
  void play(Machine& machine, const char* script, int frames) {
    InputScript input(parse_input_script(script));
    for (int frame = 0; frame < frames; ++frame) {
      machine.set_keys(input.mask_for_frame(frame));
      machine.run_frame();
      client->emulated_frame(&machine);
      client->end_of_frame(&machine);
    }
  }

  // Plays on without input, as the main loop keeps running frames, until `done` holds.
  template <typename Done>
  bool play_until(Machine& machine, Done done, int limit_ms = 30000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done() && Clock::now() < deadline) {
      machine.set_keys(0);
      machine.run_frame();
      client->emulated_frame(&machine);
      client->end_of_frame(&machine);
    }
    return done();
  }
  bool server_received(const std::string& call) { return server_get("/_log").find(call) != std::string::npos; }

  std::string all_toasts() const {
    std::string text;
    for (const Toast& toast : toasts) text += toast.title + " / " + toast.text + "\n";
    return text;
  }
  const Toast* find_toast(const std::string& title) const {
    for (const Toast& toast : toasts)
      if (toast.title == title) return &toast;
    return nullptr;
  }
  // Notices with a badge may wait for it (at most 1.5 s).
  const Toast* wait_for_toast(const std::string& title) {
    pump([&] { return find_toast(title) != nullptr; });  // the generous deadline: a busy machine is slow
    return find_toast(title);
  }

  static LocalServer* server;
  std::filesystem::path folder;
  std::unique_ptr<Config> config;
  std::unique_ptr<Achievements> client;
  std::vector<Toast> toasts;
};
LocalServer* RetroAchievementsFlow::server = nullptr;

TEST_F(RetroAchievementsFlow, SignInPlayUnlockSubmitAndSignOut) {
  std::vector<std::uint8_t> rom = test::standin_rom();
  ASSERT_EQ(rom.size(), 16u << 20);
  config->set_bool("ra.hardcore", true);  // leaderboards count only in hardcore
  start_client();
  sign_in_with_password("  quill\t", "feather");
  EXPECT_EQ(std::string(client->password_input()), "");  // cleared at once
  ASSERT_TRUE(pump([&] { return settled(); }));
  ASSERT_TRUE(signed_in()) << client->status_message();
  EXPECT_EQ(config->get("ra.user", ""), "quill");
  EXPECT_EQ(credentials::load_token(*config, "quill"), server_token);
  const Toast* welcome = wait_for_toast("Signed in to RetroAchievements");
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome->text, "quill, 120 points");  // rcheevos 12 takes the name shown from "User"
  EXPECT_TRUE(welcome->icon);                     // the avatar from "AvatarUrl"

  auto machine = Machine::create(rom, {});
  client->game_started(machine.get(), rom);
  EXPECT_EQ(client->load_status(), "Loading achievements...");
  ASSERT_TRUE(pump([&] { return rc_client_is_game_loaded(client->client()) != 0; })) << client->load_status();
  const Toast* loaded = wait_for_toast("Kestrel Glen");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->text, "0 of 3 achievements unlocked (hardcore)");  // the core set's
  // The game's sets are fetched by the ROM's hash for the signed-in player, in one call.
  std::string calls = server_get("/_log");
  EXPECT_NE(calls.find("m=" + client->rom_md5() + " r=achievementsets u=quill"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("r=gameid"), std::string::npos) << calls;
  EXPECT_EQ(server_get("/_agent").rfind("Quillmere/1.7.1 (Linux) rcheevos/12.", 0), 0u) << server_get("/_agent");

  play(*machine, walk_right, 300);
  pump([&] { return find_toast("Rank 1 of 3") != nullptr; });
  const Toast* unlock = wait_for_toast("Pocket Money");
  ASSERT_NE(unlock, nullptr);
  EXPECT_EQ(unlock->text, "5 points. Pick up your first coin.");
  EXPECT_TRUE(unlock->icon);
  EXPECT_EQ(unlock->width, 4);
  EXPECT_EQ(unlock->kind, 3);
  EXPECT_NE(find_toast("Leaderboard attempt started"), nullptr);
  ASSERT_NE(find_toast("Submitted 30"), nullptr);
  EXPECT_EQ(find_toast("Submitted 30")->text, "Coin Purse");
  EXPECT_NE(find_toast("Rank 1 of 3"), nullptr);
  // Twenty coins complete the bonus set: its notice comes at the first frame after the server confirmed
  // the unlock, which a busy server may do only after the walk.
  const std::string completed = "Completed Kestrel Glen [Subset - Coin Hoard]";
  ASSERT_TRUE(play_until(*machine, [&] { return find_toast(completed) != nullptr; }))
      << all_toasts() << server_get("/_log");
  const Toast* subset = find_toast(completed);
  EXPECT_EQ(subset->text, "Every achievement in this set unlocked.");
  EXPECT_TRUE(subset->icon);
  EXPECT_EQ(subset->duration_ms, 6000);
  EXPECT_EQ(subset->kind, 3);
  calls = server_get("/_log");
  EXPECT_NE(calls.find("a=1101 h=1"), std::string::npos) << calls;
  EXPECT_NE(calls.find("a=1001 h=1"), std::string::npos) << calls;
  EXPECT_NE(calls.find("i=2001"), std::string::npos) << calls;
  EXPECT_NE(calls.find("r=submitlbentry s=30"), std::string::npos) << calls;
  EXPECT_TRUE(std::filesystem::exists(folder / "retroachievements" / "badges" / "10010.png"));

  // Restarting the same ROM keeps the set loaded: no second load.
  machine = Machine::create(rom, {});
  client->game_started(machine.get(), rom);
  EXPECT_TRUE(rc_client_is_game_loaded(client->client()));
  play(*machine, into_cellar, 300);
  EXPECT_NE(wait_for_toast("Down the Stairs"), nullptr);
  pump([&] { return server_get("/_log").find("a=1002") != std::string::npos; }, 5000);
  calls = server_get("/_log");
  EXPECT_EQ(calls.find("r=achievementsets"), calls.rfind("r=achievementsets")) << "loaded twice";
  EXPECT_NE(calls.find("a=1002"), std::string::npos);

  client->sign_out();
  EXPECT_EQ(client->sign_in_state(), SignInState::signed_out);
  EXPECT_EQ(client->status_message(), "Signed out.");
  EXPECT_FALSE(client->status_is_error());
  EXPECT_EQ(credentials::load_token(*config, "quill"), std::nullopt);
  EXPECT_EQ(config->get("ra.user", ""), "quill");

  // The token was never written into the data folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(test::read_text(entry.path()).find(server_token), std::string::npos) << entry.path();
  }
}

// The server confirmed the bonus set's last unlock only after the frames stopped (slow, then the game was
// paused): the set's "completed" event is still pending when the game goes, and that must not crash.
TEST_F(RetroAchievementsFlow, ASetCompletedAfterTheLastFrameCanStillBeLeft) {
  const std::vector<std::uint8_t> rom = test::standin_rom();
  const std::vector<std::uint8_t> other_rom(1024, 0x5A);
  struct Case {
    const char* how;
    std::function<void()> leave;
  };
  for (const Case& c :
       {Case{"quit", [&] { client.reset(); }}, Case{"another game", [&] { client->game_started(nullptr, other_rom); }},
        Case{"achievements off", [&] { client->stop_loading(); }}, Case{"sign out", [&] { client->sign_out(); }}}) {
    server_get("/_reset");
    toasts.clear();
    credentials::erase_token(*config, "quill");  // each case signs in afresh
    start_client();
    sign_in_with_password("quill", "feather");
    ASSERT_TRUE(pump([&] { return settled(); })) << c.how;
    ASSERT_TRUE(signed_in()) << c.how << ": " << client->status_message();
    auto machine = Machine::create(rom, {});
    client->game_started(machine.get(), rom);
    ASSERT_TRUE(pump([&] { return rc_client_is_game_loaded(client->client()) != 0; })) << c.how;
    server_get("/_hold_awards");
    play(*machine, walk_right, 300);
    ASSERT_TRUE(pump([&] { return server_received("a=1101"); })) << c.how << "\n" << server_get("/_log");
    server_get("/_release_awards");
    ASSERT_TRUE(pump([&] { return http::pending() == 0; })) << c.how;  // answered; no frame since
    EXPECT_EQ(find_toast("Completed Kestrel Glen [Subset - Coin Hoard]"), nullptr) << c.how << ": waits for a frame";
    c.leave();
    client.reset();
  }
}

TEST_F(RetroAchievementsFlow, StoredTokenSignsInAtTheNextStart) {
  start_client();
  sign_in_with_password("quill", "feather");
  ASSERT_TRUE(pump([&] { return settled(); }));
  ASSERT_TRUE(signed_in());
  client.reset();
  start_client();
  EXPECT_EQ(client->sign_in_state(), SignInState::signing_in);
  ASSERT_TRUE(pump([&] { return settled(); }));
  EXPECT_TRUE(signed_in()) << client->status_message();
}

// The page offers the stored account instead of the password form while it can still be used: during
// the sign-in, and after one that failed for a passing reason, when "Try again" signs in with it.
TEST_F(RetroAchievementsFlow, SavedAccountIsOfferedUntilItSignsInOrIsLeft) {
  config->set("ra.user", "quill");
  ASSERT_TRUE(credentials::save_token(*config, "quill", server_token));
  server_get("/_mode?set=down500");
  start_client();
  EXPECT_EQ(client->sign_in_state(), SignInState::signing_in);
  EXPECT_TRUE(client->saved_account_offered());
  ASSERT_TRUE(pump([&] { return settled(); }));
  EXPECT_EQ(client->status_message(), "Could not sign in: 500 Internal Server Error");
  EXPECT_TRUE(client->saved_account_offered()) << "the token is kept, so trying again can work";

  server_get("/_mode?set=normal");
  client->sign_in_with_token();  // "Try again"
  EXPECT_EQ(client->sign_in_state(), SignInState::signing_in);
  ASSERT_TRUE(pump([&] { return settled(); }));
  EXPECT_TRUE(signed_in()) << client->status_message();
  EXPECT_FALSE(client->saved_account_offered());

  client->sign_out();  // also what "Use another account" does
  EXPECT_FALSE(client->saved_account_offered()) << "the password form";
}

TEST_F(RetroAchievementsFlow, WrongPasswordIsRefusedAndMissingFieldsAskForBoth) {
  start_client();
  sign_in_with_password("quill", "");
  EXPECT_EQ(client->status_message(), "Enter your RetroAchievements username and password.");
  EXPECT_EQ(client->sign_in_state(), SignInState::signed_out);
  sign_in_with_password("quill", "wrong");
  ASSERT_TRUE(pump([&] { return settled(); }));
  EXPECT_EQ(client->sign_in_state(), SignInState::signed_out);
  EXPECT_EQ(client->status_message(), "Sign-in failed: Invalid username/password combination. Please try again.");
  EXPECT_TRUE(client->status_is_error());
}

TEST_F(RetroAchievementsFlow, RejectedTokenIsDeleted) {
  config->set("ra.user", "quill");
  ASSERT_TRUE(credentials::save_token(*config, "quill", "stale-token"));
  start_client();
  ASSERT_TRUE(pump([&] { return settled(); }));
  EXPECT_EQ(client->status_message().rfind("Sign-in failed: ", 0), 0u) << client->status_message();
  EXPECT_EQ(credentials::load_token(*config, "quill"), std::nullopt);
}

TEST_F(RetroAchievementsFlow, ServerTroubleGivesAClearMessageWithoutHanging) {
  http::set_request_timeouts({1000, 1000, 1000, 700});
  struct Case {
    const char* mode;
    std::string expected;
  };
  for (const Case& c : {Case{"down500", "Could not sign in: 500 Internal Server Error"},
                        Case{"junk", "Could not sign in: not json at all {{{"},
                        Case{"slow", "Could not sign in: Could not reach the server (curl error 28)"}}) {
    server_get(std::string("/_mode?set=") + c.mode);
    start_client();
    sign_in_with_password("quill", "feather");
    ASSERT_TRUE(pump([&] { return settled(); })) << c.mode;
    EXPECT_EQ(client->status_message(), c.expected) << c.mode;
    EXPECT_TRUE(client->status_is_error());
    auto before = Clock::now();
    client.reset();
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(2500)) << "shutdown waits at most two seconds";
  }
  server_get("/_mode?set=normal");
}

TEST_F(RetroAchievementsFlow, NobodyListeningSaysSo) {
  // The discard service's port: nothing listens there on a test machine.
  setenv("QUILLMERE_RA_HOST", "http://127.0.0.1:9", 1);
  start_client();
  sign_in_with_password("quill", "feather");
  ASSERT_TRUE(pump([&] { return settled(); }));
  EXPECT_EQ(client->status_message(), "Could not sign in: Could not reach the server (curl error 7)");
}

TEST_F(RetroAchievementsFlow, UnknownRomShowsItsMd5) {
  start_client();
  sign_in_with_password("quill", "feather");
  ASSERT_TRUE(pump([&] { return settled(); }));
  std::vector<std::uint8_t> rom(1024, 0x5A);
  client->game_started(nullptr, rom);
  ASSERT_TRUE(pump([&] { return client->load_failed(); }));
  EXPECT_EQ(client->rom_md5().size(), 32u);
  EXPECT_EQ(client->load_status(), "RetroAchievements does not know this ROM (MD5 " + client->rom_md5() + ").");
  EXPECT_TRUE(client->load_requested());  // not retried by itself
}

TEST_F(RetroAchievementsFlow, HardcoreForbidsStateLoadsAndRestartsAfterAnEarlierLoad) {
  config->set_bool("ra.hardcore", true);
  start_client();
  int restarts = 0;
  client->set_restart_callback([&] { ++restarts; });
  std::string message;
  EXPECT_TRUE(client->can_load_state(message));  // not signed in yet
  sign_in_with_password("quill", "feather");
  ASSERT_TRUE(pump([&] { return settled(); }));
  EXPECT_TRUE(client->hardcore_active());
  EXPECT_FALSE(client->can_load_state(message));
  EXPECT_EQ(message, "Loading save states is off in RetroAchievements hardcore mode.");

  std::vector<std::uint8_t> rom = test::standin_rom();
  client->game_started(nullptr, rom);
  client->state_loaded();  // before the set finished loading
  ASSERT_TRUE(pump([&] { return rc_client_is_game_loaded(client->client()) != 0; }));
  pump([&] { return restarts > 0; }, 2000);
  EXPECT_EQ(restarts, 1);
  ASSERT_NE(find_toast("Hardcore mode"), nullptr);
  EXPECT_EQ(find_toast("Hardcore mode")->text, "Restarting the game so achievements can be earned.");
  const Toast* loaded = wait_for_toast("Kestrel Glen");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->text, "0 of 3 achievements unlocked (hardcore)");
}

// The player kept the game rather than restarting it (its battery save could not be written): hardcore
// mode, which needs the restart, goes off again, in the setting too, and says so.
TEST_F(RetroAchievementsFlow, ADeclinedRestartLeavesHardcoreOff) {
  config->set_bool("ra.hardcore", true);
  start_client();
  int restarts = 0;
  client->set_restart_callback([&] {
    ++restarts;
    client->restart_declined();
  });
  sign_in_with_password("quill", "feather");
  ASSERT_TRUE(pump([&] { return settled(); }));
  std::vector<std::uint8_t> rom = test::standin_rom();
  client->game_started(nullptr, rom);
  client->state_loaded();
  ASSERT_TRUE(pump([&] { return rc_client_is_game_loaded(client->client()) != 0; }));
  ASSERT_TRUE(pump([&] { return restarts > 0; })) << all_toasts();
  EXPECT_FALSE(client->hardcore_active());
  EXPECT_FALSE(config->get_bool("ra.hardcore", true));
  std::string message;
  EXPECT_TRUE(client->can_load_state(message));
  const std::string said = "Hardcore mode / Hardcore mode is off: the game was not restarted.\n";
  EXPECT_TRUE(pump([&] { return all_toasts().find(said) != std::string::npos; })) << all_toasts();
  EXPECT_EQ(restarts, 1);
}

// Run-ahead's extra frames are never shown to the client: the same achievements unlock on the same
// real frames with two frames of run-ahead as without, in hardcore, where run-ahead stays available.
TEST_F(RetroAchievementsFlow, RunAheadUnlocksTheSameAchievementsOnTheSameFrames) {
  const std::vector<std::uint8_t> rom = test::standin_rom();
  std::vector<std::vector<std::pair<int, std::uint32_t>>> unlocks;  // per run: (frame, achievement)
  for (int run_ahead : {0, 2}) {
    server_get("/_reset");
    toasts.clear();
    config->set_bool("ra.hardcore", true);
    start_client();
    sign_in_with_password("quill", "feather");
    ASSERT_TRUE(pump([&] { return settled(); }));
    ASSERT_TRUE(signed_in()) << client->status_message();
    std::vector<std::pair<int, std::uint32_t>> seen;
    int frame_number = 0;
    for (const char* script : {walk_right, into_cellar}) {
      auto machine = Machine::create(rom, {});
      client->game_started(machine.get(), rom);
      ASSERT_TRUE(pump([&] { return rc_client_is_game_loaded(client->client()) != 0; }));
      InputScript input(parse_input_script(script));
      RunAhead ahead;
      for (int frame = 0; frame < 300; ++frame, ++frame_number) {
        machine->set_keys(input.mask_for_frame(frame));
        machine->run_frame();
        client->emulated_frame(machine.get());
        client->end_of_frame(machine.get());
        ASSERT_TRUE(run_ahead == 0 || ahead.run(*machine, run_ahead).pixels);
        for (std::uint32_t id : {1001u, 1002u, 1003u}) {
          const rc_client_achievement_t* info = rc_client_get_achievement_info(client->client(), id);
          const bool unlocked = info && info->unlocked != 0;
          const bool known = std::any_of(seen.begin(), seen.end(), [&](const auto& u) { return u.second == id; });
          if (unlocked && !known) seen.emplace_back(frame_number, id);
        }
      }
    }
    unlocks.push_back(seen);
    client->sign_out();  // the next client starts signed out, without the stored token
    client.reset();
  }
  EXPECT_GE(unlocks[0].size(), 2u) << "the scripts earn Pocket Money and Down the Stairs";
  EXPECT_EQ(unlocks[1], unlocks[0]);
}

TEST_F(RetroAchievementsFlow, SwitchedOffMeansNoSignInAndNoHardcore) {
  config->set("ra.user", "quill");
  ASSERT_TRUE(credentials::save_token(*config, "quill", server_token));
  config->set_bool("ra.enabled", false);
  config->set_bool("ra.hardcore", true);
  start_client();
  pump([] { return false; }, 300);
  EXPECT_EQ(client->sign_in_state(), SignInState::signed_out);
  EXPECT_FALSE(client->hardcore_active());
  EXPECT_EQ(server_get("/_log"), "");
}

}  // namespace
}  // namespace quillmere
