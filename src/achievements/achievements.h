// The RetroAchievements client: the glue around rcheevos' rc_client. It feeds rcheevos the
// machine's memory, carries its server calls over the HTTP client, signs the user in with a
// password or the token kept in the desktop keyring, identifies the ROM by its MD5, turns
// rcheevos' events into notifications with badge pictures (cached on disk) and tells the
// application when hardcore rules apply and when the game must restart. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

struct rc_client_t;
struct SDL_Texture;

namespace quillmere {

class Config;
struct Machine;

enum class SignInState { signed_out = 0, signing_in = 1, signed_in = 2 };

struct Badge {
  enum State { loading = 0, ready = 1, failed = 2 };
  State state = loading;
  std::vector<std::uint8_t> pixels;  // RGBA, 8 bits a channel
  int width = 0;
  int height = 0;
  SDL_Texture* texture = nullptr;  // made by the drawing code when first needed
};

// 64-bit FNV-1a over the URL's bytes.
struct BadgeUrlHash {
  std::size_t operator()(const std::string& url) const noexcept;
};
using BadgeCache = std::unordered_map<std::string, Badge, BadgeUrlHash>;

class Achievements {
 public:
  // Posts one notice: title, text, RGBA icon (may be null) with its size, duration and kind
  // (0 information, 1 success, 2 warning, 3 celebration).
  using ToastSink = std::function<void(const std::string& title, const std::string& text, const std::uint8_t* rgba,
                                       int width, int height, int duration_ms, int kind)>;

  Achievements(Config& config, ToastSink toasts);
  ~Achievements();
  Achievements(const Achievements&) = delete;
  Achievements& operator=(const Achievements&) = delete;

  // The callback restarts the running game from power-on, keeping the battery save.
  void set_restart_callback(std::function<void()> restart);
  // The player kept the game rather than restarting it (its battery save could not be written):
  // hardcore mode, which needs the restart, goes off again.
  void restart_declined();

  // A game started playing with exactly these ROM bytes.
  void game_started(const Machine* machine, std::span<const std::uint8_t> rom);
  // After every emulated frame.
  void emulated_frame(const Machine* machine);
  // Once per main-loop pass, after that pass's frames.
  void end_of_frame(const Machine* machine);

  bool hardcore_active() const;
  // False in hardcore mode, with the message to show.
  bool can_load_state(std::string& message) const;
  void state_loaded();

  void sign_in();
  void sign_in_with_token();
  void sign_out();
  // A sign-in token is stored for "ra.user" and nobody is signed in: the page offers that account
  // ("Try again" signs in with it again) instead of the password form. Known without asking the
  // keyring on every frame: the client notes it whenever it reads, stores or deletes the token.
  bool saved_account_offered() const;
  void retry_load();
  // Switching achievements off: forget the load request, unload the game, clear the status.
  void stop_loading();

  void request_badge(const std::string& url);
  void notify(const std::string& title, const std::string& text, const std::string& icon_url, int duration_ms,
              int kind);

  // For the Achievements page.
  rc_client_t* client() const;
  Config& config() const;
  SignInState sign_in_state() const;
  const std::string& status_message() const;
  bool status_is_error() const;
  char* user_input();      // 128 bytes
  char* password_input();  // 256 bytes
  static constexpr std::size_t user_input_size = 128;
  static constexpr std::size_t password_input_size = 256;
  bool load_requested() const;
  bool load_failed() const;
  const std::string& load_status() const;
  const std::string& rom_md5() const;
  BadgeCache& badges();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The badge cache's file name for a badge URL: the text after the last "/", keeping only
// letters, digits, "-", "." and "_"; "badge.png" when nothing is left.
std::string badge_file_name(const std::string& url);

}  // namespace quillmere
