// What the game session asks of the program around it (the window, or a test): notifications,
// the controllers' rumble, and being told when the game moved to another moment or wants to be
// shown. And the achievements client's per-frame hooks, seen through a narrow interface so the
// session needs neither the client's network nor its textures.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quillmere {

struct Machine;

enum class NoticeKind { info, success, error };

struct SessionNotice {
  std::string title;
  std::string detail;
  NoticeKind kind = NoticeKind::info;
  int milliseconds = 2500;
  std::span<const std::uint16_t> thumbnail;  // 240 x 160, or empty; valid during the call
};

class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual void notify(const SessionNotice& notice) = 0;
  // A problem starting the game (heading and reason), also for the log.
  virtual void report(const std::string& title, const std::string& detail) = 0;
  // Motor strengths 0..65535 for `ms` milliseconds (0 stops).
  virtual void rumble(std::uint16_t low, std::uint16_t high, std::uint32_t ms) = 0;
  // A state load or its undo put the game at another moment: what belonged to the old one (the
  // queued sound, a blended picture) goes.
  virtual void game_moved() = 0;
  // A state load or a restart wants the game on screen and running.
  virtual void show_game() = 0;
};

class AchievementHooks {
 public:
  virtual ~AchievementHooks() = default;
  virtual void game_started(const Machine& machine, std::span<const std::uint8_t> rom) = 0;
  virtual void emulated_frame(const Machine& machine) = 0;
  virtual bool hardcore_active() const = 0;
  virtual bool can_load_state(std::string& message) const = 0;
  virtual void state_loaded() = 0;
};

}  // namespace quillmere
