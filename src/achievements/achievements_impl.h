// The achievements client's private state, shared by its source files.
#pragma once

#include "achievements/achievements.h"

#include <rc_client.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

namespace quillmere {

struct PendingNotification {
  std::string title;
  std::string text;
  std::string icon_url;
  int duration_ms = 0;
  int kind = 0;
  std::chrono::steady_clock::time_point deadline;
};

struct Achievements::Impl {
  Config& config;
  ToastSink toasts;
  rc_client_t* client = nullptr;
  // Shared with every server call still in flight; cleared at shutdown so late answers drop.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  const Machine* attached = nullptr;  // set only inside emulated_frame and end_of_frame
  std::function<void()> restart;

  SignInState sign_in_state = SignInState::signed_out;
  std::string status_message;
  bool status_is_error = false;
  char user_input[user_input_size] = {};
  char password_input[password_input_size] = {};
  std::string signing_in_user;  // the name handed to the sign-in call
  bool token_stored = false;    // the keyring held a token for "ra.user" when last read or written

  std::string rom_md5;
  bool load_requested = false;
  bool load_failed = false;
  std::string load_status;

  bool frame_ran = false;
  bool state_was_loaded = false;
  bool restart_pending = false;

  BadgeCache badges;
  std::filesystem::path badge_folder;
  std::vector<PendingNotification> pending;
  std::map<std::uint32_t, std::int64_t> progress_shown_ms;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  Impl(Config& settings, ToastSink sink) : config(settings), toasts(std::move(sink)) {}

  bool enabled() const;
  void set_status(std::string text, bool error);
  void start_load_if_possible();
  void show_pending_notifications();
  void notify(const std::string& title, const std::string& text, const std::string& icon_url, int duration_ms,
              int kind);
  void request_badge(const std::string& url);
  std::int64_t now_ms() const;
};

namespace achievements_detail {
// rcheevos' callbacks.
std::uint32_t read_memory(std::uint32_t address, std::uint8_t* buffer, std::uint32_t count, rc_client_t* client);
void server_call(const rc_api_request_t* request, rc_client_server_callback_t callback, void* callback_data,
                 rc_client_t* client);
void on_event(const rc_client_event_t* event, rc_client_t* client);
}  // namespace achievements_detail

}  // namespace quillmere
