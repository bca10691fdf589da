// The achievements client's life: start-up, sign-in, identifying and loading the game, the
// per-frame work, hardcore rules and shutdown.
#include "achievements/achievements_impl.h"
#include "base/server_text.h"

#include "build_version.h"
#include "net/http.h"
#include "platform/credential_store.h"
#include "storage/config.h"
#include "storage/settings_registry.h"

#include <SDL3/SDL.h>
#include <rc_api_request.h>
#include <rc_consoles.h>
#include <rc_error.h>
#include <rc_hash.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace quillmere {
namespace {

using achievements_detail::on_event;
using achievements_detail::read_memory;
using achievements_detail::server_call;

// Gives the callbacks, which receive just the client pointer, a way back to the object's state.
// The pointer is the one the constructor stored with rc_client_set_userdata.
Achievements::Impl* impl_of(rc_client_t* client) {
  return static_cast<Achievements::Impl*>(rc_client_get_userdata(client));
}

// rcheevos' log lines can quote the server; they reach the terminal without control characters.
void log_message(const char* message, const rc_client_t*) {
  std::fprintf(stderr, "quillmere: retroachievements: %s\n", clean_server_text(message, 500).c_str());
}

// Strips spaces and tabs at both ends and leaves those inside. For "  ann " first is 2 and last is
// 4, so substr(2, 3) gives "ann". Text that is all blanks gives an empty string, which sign_in
// treats as a missing username.
std::string trimmed(const char* text) {
  std::string value(text);
  auto first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  auto last = value.find_last_not_of(" \t");
  return value.substr(first, last - first + 1);
}

// The ROM's identity for RetroAchievements: for the GBA, rcheevos' hash is the MD5 of the whole image,
// as 32 lowercase hexadecimal digits.
std::string md5_hex(std::span<const std::uint8_t> bytes) {
  rc_hash_iterator_t iterator;
  // The bytes come from the buffer, so no file called "game.gba" has to exist.
  rc_hash_initialize_iterator(&iterator, "game.gba", bytes.data(), bytes.size());
  // 32 digits and the terminating zero.
  char hash[33] = {};
  const bool made = rc_hash_generate(hash, RC_CONSOLE_GAMEBOY_ADVANCE, &iterator) != 0;
  rc_hash_destroy_iterator(&iterator);
  // An empty result means no hash could be made; start_load_if_possible then has nothing to load
  // and returns.
  return made ? std::string(hash, 32) : std::string();
}

const char* platform_name() { return "Linux"; }

// Receives the outcome of both the password and the token sign-in. Success stores the token and
// the name for the next start, then lets a waiting game load; failure returns to signed_out, from
// where either way of signing in can be tried again.
void on_login(int result, const char* error_message, rc_client_t* client, void*) {
  Achievements::Impl* impl = impl_of(client);
  if (impl == nullptr) return;
  std::string stored_user = read_setting(impl->config, settings::ra_user);
  if (result != RC_OK) {
    impl->sign_in_state = SignInState::signed_out;
    std::string reason = error_message != nullptr && *error_message ? error_message : rc_error_str(result);
    // These three results mean the server refused the login itself, so the stored token is
    // dropped. With other errors, such as a lost connection, the token and token_stored stay as
    // they are and the saved account can still be offered.
    if (result == RC_ACCESS_DENIED || result == RC_INVALID_CREDENTIALS || result == RC_EXPIRED_TOKEN) {
      if (!stored_user.empty()) credentials::erase_token(impl->config, stored_user);
      impl->token_stored = false;
      impl->set_status("Sign-in failed: " + reason, true);
    } else {
      impl->set_status("Could not sign in: " + reason, true);
    }
    return;
  }
  impl->sign_in_state = SignInState::signed_in;
  impl->set_status("", false);
  const rc_client_user_t* user = rc_client_get_user_info(client);
  // Prefer the name as the server reports it; the name handed to the sign-in call is the fallback.
  std::string name = user != nullptr && user->username != nullptr ? user->username : impl->signing_in_user;
  if (user != nullptr && user->token != nullptr) {
    impl->token_stored = credentials::save_token(impl->config, name, user->token);
    // Has to come after the status was cleared above, or the warning would be lost at once. The
    // session itself carries on without a saved token.
    if (!impl->token_stored)
      impl->set_status("Signed in, but the login could not be saved; you will be asked again next time.", true);
  }
  // Must be the same name the token was saved under, because sign_in_with_token looks the token up
  // by this setting.
  write_setting(impl->config, settings::ra_user, name);
  std::string text =
      user != nullptr && user->display_name != nullptr && *user->display_name ? user->display_name : name;
  std::string avatar;
  if (user != nullptr) {
    text += ", " + std::to_string(user->score) + " points";
    char url[512];
    if (rc_client_user_get_image_url(user, url, sizeof url) == RC_OK) avatar = url;
  }
  impl->notify("Signed in to RetroAchievements", text, avatar, 3500, 1);
  // A game that started before the sign-in finished was turned away by start_load_if_possible;
  // this call loads it now.
  impl->start_load_if_possible();
}

// Receives the outcome of the load begun in start_load_if_possible. What matters afterwards is
// load_requested: while it stays true, no further load is begun for the current ROM.
void on_game_loaded(int result, const char* error_message, rc_client_t* client, void*) {
  Achievements::Impl* impl = impl_of(client);
  if (impl == nullptr) return;
  if (result != RC_OK) {
    impl->load_failed = true;
    // load_requested stays set here: asking again about the same ROM would give the same answer,
    // so retry_load does nothing until the flag is cleared elsewhere, for instance by
    // game_started.
    if (result == RC_NO_GAME_LOADED) {
      impl->load_status = "RetroAchievements does not know this ROM (MD5 " + impl->rom_md5 + ").";
    } else if (result == RC_ABORTED) {
      impl->load_requested = false;
      impl->load_status.clear();
    } else {
      // Clearing the flag is what lets retry_load pass the check in start_load_if_possible.
      impl->load_requested = false;
      impl->load_status =
          clean_server_text(std::string("Could not load achievements: ") +
                                (error_message != nullptr && *error_message ? error_message : rc_error_str(result)),
                            300);
    }
    return;
  }
  impl->load_status.clear();
  const rc_client_game_t* game = rc_client_get_game_info(client);
  rc_client_user_game_summary_t summary{};
  rc_client_get_user_game_summary(client, &summary);
  std::string text;
  if (summary.num_core_achievements > 0) {
    text = std::to_string(summary.num_unlocked_achievements) + " of " + std::to_string(summary.num_core_achievements) +
           " achievements unlocked";
    if (rc_client_get_hardcore_enabled(client)) text += " (hardcore)";
  } else {
    text = "This game has no achievements yet.";
  }
  std::string badge;
  char url[512];
  if (game != nullptr && rc_client_game_get_image_url(game, url, sizeof url) == RC_OK) badge = url;
  std::string title = game != nullptr && game->title != nullptr && *game->title ? game->title : "RetroAchievements";
  impl->notify(title, text, badge, 4500, 0);
  // The set can arrive after the player has already loaded a save state, which hardcore mode
  // forbids, so the game has to begin again. Here the restart is just noted; end_of_frame carries
  // it out once rcheevos' callback has returned and the machine is detached.
  if (rc_client_get_hardcore_enabled(client) && impl->state_was_loaded && impl->restart) {
    impl->notify("Hardcore mode", "Restarting the game so achievements can be earned.", "", 4000, 2);
    impl->restart_pending = true;
  }
}

// rcheevos 12.2 raises a set's "completed" event that is still pending (the server confirmed the last
// unlock after the last frame, e.g. while paused or at quit) when the game is unloaded, after letting
// go of the game, and crashes there. A reset while the game is still loaded settles pending events.
// Called before every unload: rc_client_unload_game, rc_client_logout and rc_client_destroy.
void settle_before_unload(rc_client_t* client) {
  if (rc_client_is_game_loaded(client)) rc_client_reset(client);
}

// Guarantees the wipe is not optimised away.
void wipe(char* bytes, std::size_t size) {
  volatile char* target = bytes;
  for (std::size_t i = 0; i < size; ++i) target[i] = 0;
}

}  // namespace

bool Achievements::Impl::enabled() const { return read_setting(config, settings::ra_enabled); }

void Achievements::Impl::set_status(std::string text, bool error) {
  // Cleaning happens here, so callers such as on_login can pass on a server's error text as it
  // came.
  status_message = clean_server_text(text, 300);
  status_is_error = error;
}

// Milliseconds since this object was made. The steady clock keeps intervals right when the system
// time is changed.
std::int64_t Achievements::Impl::now_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

void Achievements::Impl::start_load_if_possible() {
  // Sign-in and game start can finish in either order, so both call this and the later one finds
  // all conditions met. load_requested keeps a second call from starting the same load twice.
  if (rom_md5.empty() || load_requested || !enabled() || sign_in_state != SignInState::signed_in) return;
  // The flags are set before the call, so that whatever on_game_loaded writes to them is not
  // overwritten afterwards.
  load_requested = true;
  load_status = "Loading achievements...";
  load_failed = false;
  rc_client_begin_load_game(client, rom_md5.c_str(), on_game_loaded, nullptr);
}

Achievements::Achievements(Config& config, ToastSink toasts)
    : impl_(std::make_unique<Impl>(config, std::move(toasts))) {
  Impl& impl = *impl_;
  impl.badge_folder = config.data_dir() / "retroachievements" / "badges";
  impl.client = rc_client_create(read_memory, server_call);
  // Needed before the first request: on_login and on_game_loaded find their state through this
  // pointer. It stays valid because Impl lives on the heap and the object cannot be copied.
  rc_client_set_userdata(impl.client, &impl);
  rc_client_set_event_handler(impl.client, on_event);
  rc_client_enable_logging(impl.client, RC_CLIENT_LOG_LEVEL_WARN, log_message);
  // Memory is read only inside the calls made from the main loop, while a game is attached.
  rc_client_set_allow_background_memory_reads(impl.client, 0);
  rc_client_set_hardcore_enabled(impl.client, read_setting(config, settings::ra_hardcore) ? 1 : 0);
  // An unset or empty variable leaves rcheevos' default server in place.
  if (const char* host = std::getenv("QUILLMERE_RA_HOST"); host != nullptr && *host) {
    rc_client_set_host(impl.client, host);
  }
  char clause[64] = {};
  rc_client_get_user_agent_clause(impl.client, clause, sizeof clause);
  http::set_user_agent(std::string("Quillmere/") + build::version + " (" + platform_name() + ") " + clause);
  // Comes last because it may send the first request, which needs the host, the hardcore setting
  // and the user agent already in place.
  sign_in_with_token();
}

Achievements::~Achievements() {
  Impl& impl = *impl_;
  // Answers are still handled in the loop below; without a callback, a load that finishes there
  // neither announces nor requests a restart.
  impl.restart = nullptr;
  // Gives requests still under way, an unlock for example, up to two seconds to finish. The loop
  // ends early once nothing is pending, so a quiet shutdown does not wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
  while (http::pending() > 0 && std::chrono::steady_clock::now() < deadline) {
    http::poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  *impl.alive = false;
  settle_before_unload(impl.client);
  rc_client_destroy(impl.client);
  impl.client = nullptr;
  // SDL frees a renderer's textures along with the renderer, so this object has to be destroyed
  // before the renderer is.
  for (auto& [url, badge] : impl.badges) {
    if (badge.texture != nullptr) SDL_DestroyTexture(badge.texture);
  }
}

void Achievements::set_restart_callback(std::function<void()> restart) { impl_->restart = std::move(restart); }

void Achievements::restart_declined() {
  Impl& impl = *impl_;
  if (!rc_client_get_hardcore_enabled(impl.client)) return;
  // Saved as well as switched off, so the constructor does not turn hardcore mode on again at the
  // next start.
  write_setting(impl.config, settings::ra_hardcore, false);
  rc_client_set_hardcore_enabled(impl.client, 0);
  impl.notify("Hardcore mode", "Hardcore mode is off: the game was not restarted.", "", 4000, 2);
}

void Achievements::game_started(const Machine*, std::span<const std::uint8_t> rom) {
  Impl& impl = *impl_;
  // The flag describes the current run of the game: state_loaded sets it and on_game_loaded reads
  // it, so a new run begins without it.
  impl.state_was_loaded = false;
  std::string md5 = md5_hex(rom);
  // A different ROM, or the same one with no set loaded, goes through a fresh load. That includes
  // a ROM whose earlier load failed, which gets another try here.
  if (md5 != impl.rom_md5 || !rc_client_is_game_loaded(impl.client)) {
    settle_before_unload(impl.client);
    if (rc_client_is_game_loaded(impl.client)) rc_client_unload_game(impl.client);
    impl.rom_md5 = md5;
    impl.load_requested = false;
  } else {
    rc_client_reset(impl.client);  // same ROM restarted: the set stays loaded
  }
  // Another chance if the sign-in at start-up failed; it returns at once when signed in or signing
  // in. If it does begin a sign-in, the load below is turned away and on_login starts it later.
  sign_in_with_token();
  impl.start_load_if_possible();
}

void Achievements::emulated_frame(const Machine* machine) {
  Impl& impl = *impl_;
  impl.attached = machine;
  // Set even when achievements are off or no set is loaded: it records that the game ran in this
  // pass, which end_of_frame needs to tell play from pause.
  impl.frame_ran = true;
  if (impl.enabled() && rc_client_is_game_loaded(impl.client)) rc_client_do_frame(impl.client);
  impl.attached = nullptr;
}

void Achievements::end_of_frame(const Machine* machine) {
  Impl& impl = *impl_;
  // Polling can run rcheevos' callbacks, and those may read the machine's memory, so the machine
  // is attached before it.
  impl.attached = machine;
  http::poll();
  // In a pass without frames, such as while paused, rc_client_do_frame was not called, so rcheevos
  // gets its periodic work done here instead.
  if (!impl.frame_ran) rc_client_idle(impl.client);
  impl.attached = nullptr;
  impl.frame_ran = false;
  impl.show_pending_notifications();
  if (impl.restart_pending) {
    // Cleared before the callback runs, so a request made during the restart is kept for the next
    // pass.
    impl.restart_pending = false;
    if (impl.restart) impl.restart();
  }
}

bool Achievements::hardcore_active() const {
  // The hardcore setting alone is not enough: with achievements off or nobody signed in, save
  // states stay allowed.
  return impl_->enabled() && impl_->sign_in_state == SignInState::signed_in &&
         rc_client_get_hardcore_enabled(impl_->client);
}

bool Achievements::can_load_state(std::string& message) const {
  if (!hardcore_active()) return true;
  message = "Loading save states is off in RetroAchievements hardcore mode.";
  return false;
}

void Achievements::state_loaded() {
  // Recorded even when no set is loaded yet, because on_game_loaded uses it to decide whether
  // hardcore mode needs a restart.
  impl_->state_was_loaded = true;
  // Null in place of saved progress resets rcheevos' progress: hit counts gathered before the jump
  // do not fit the restored memory.
  if (rc_client_is_game_loaded(impl_->client)) rc_client_deserialize_progress(impl_->client, nullptr);
}

void Achievements::sign_in_with_token() {
  Impl& impl = *impl_;
  std::string user = read_setting(impl.config, settings::ra_user);
  // Being signed_out is required, so repeated calls from game_started cannot start a second
  // sign-in beside a running one.
  if (user.empty() || !impl.enabled() || impl.sign_in_state != SignInState::signed_out) return;
  std::optional<std::string> token = credentials::load_token(impl.config, user);
  impl.token_stored = token && !token->empty();
  if (!impl.token_stored) return;
  impl.sign_in_state = SignInState::signing_in;
  impl.signing_in_user = user;
  rc_client_begin_login_with_token(impl.client, user.c_str(), token->c_str(), on_login, nullptr);
  // Overwritten before the string is freed, so the token does not linger in released memory.
  wipe(token->data(), token->size());
}

void Achievements::sign_in() {
  Impl& impl = *impl_;
  // The page writes into these buffers through user_input() and password_input(); ending them here
  // keeps the reads below within bounds.
  impl.user_input[user_input_size - 1] = '\0';
  impl.password_input[password_input_size - 1] = '\0';
  // Blanks around the username are dropped, but the password is passed on unchanged, since spaces
  // can be part of it.
  std::string user = trimmed(impl.user_input);
  if (user.empty() || impl.password_input[0] == '\0') {
    impl.set_status("Enter your RetroAchievements username and password.", true);
    return;
  }
  impl.sign_in_state = SignInState::signing_in;
  impl.set_status("", false);
  impl.signing_in_user = user;
  rc_client_begin_login_with_password(impl.client, user.c_str(), impl.password_input, on_login, nullptr);
  // Clears the whole buffer, including leftovers of a longer password behind the terminator. After
  // a failed sign-in the password must therefore be typed again.
  wipe(impl.password_input, password_input_size);
}

void Achievements::sign_out() {
  Impl& impl = *impl_;
  // rom_md5 is kept while the request is forgotten, so signing in again loads the set for the game
  // still running.
  impl.load_requested = false;
  settle_before_unload(impl.client);
  rc_client_logout(impl.client);
  std::string user = read_setting(impl.config, settings::ra_user);
  if (!user.empty()) credentials::erase_token(impl.config, user);
  impl.token_stored = false;
  impl.sign_in_state = SignInState::signed_out;
  impl.load_status.clear();
  impl.set_status("Signed out.", false);
}

bool Achievements::saved_account_offered() const {
  // Also true while a sign-in is under way, since just signed_in rules it out.
  return impl_->token_stored && impl_->sign_in_state != SignInState::signed_in &&
         !read_setting(impl_->config, settings::ra_user).empty();
}

void Achievements::retry_load() { impl_->start_load_if_possible(); }

void Achievements::stop_loading() {
  // As in sign_out, the ROM's hash is kept, so retry_load can load the set again once achievements
  // are back on.
  impl_->load_requested = false;
  settle_before_unload(impl_->client);
  rc_client_unload_game(impl_->client);
  impl_->load_status.clear();
}

void Achievements::request_badge(const std::string& url) { impl_->request_badge(url); }

void Achievements::notify(const std::string& title, const std::string& text, const std::string& icon_url,
                          int duration_ms, int kind) {
  impl_->notify(title, text, icon_url, duration_ms, kind);
}

rc_client_t* Achievements::client() const { return impl_->client; }
Config& Achievements::config() const { return impl_->config; }
SignInState Achievements::sign_in_state() const { return impl_->sign_in_state; }
const std::string& Achievements::status_message() const { return impl_->status_message; }
bool Achievements::status_is_error() const { return impl_->status_is_error; }
char* Achievements::user_input() { return impl_->user_input; }
char* Achievements::password_input() { return impl_->password_input; }
bool Achievements::load_requested() const { return impl_->load_requested; }
bool Achievements::load_failed() const { return impl_->load_failed; }
const std::string& Achievements::load_status() const { return impl_->load_status; }
const std::string& Achievements::rom_md5() const { return impl_->rom_md5; }
// Handed out for writing: the drawing code adds textures to the entries, and the destructor frees
// them.
BadgeCache& Achievements::badges() { return impl_->badges; }

}  // namespace quillmere
