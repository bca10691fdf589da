// The Game page's shortcut controls: a launcher that starts the game directly, in the applications
// menu and on the desktop, created, updated and removed; a file of the same name that is not ours is
// replaced only after the player confirms.
#pragma once

#include "platform/shortcuts.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace quillmere {

class ShortcutSection {
 public:
  // `notice` repeats each result under the launcher's buttons for a while (may be empty).
  explicit ShortcutSection(std::function<void(const std::string&, double)> notice = {}) : notice_(std::move(notice)) {}

  // Draws the section (heading included) and its confirmation popup.
  void draw();

  // What the buttons do.
  void create(ShortcutTarget target);
  void remove(ShortcutTarget target);
  // The answer to "Replace shortcut?".
  void confirm_replace();
  void cancel_replace() { awaiting_.reset(); }

  const std::string& message() const { return message_; }
  bool message_is_error() const { return error_; }
  // The target whose foreign file waits for the player's answer.
  std::optional<ShortcutTarget> awaiting_confirmation() const { return awaiting_; }

 private:
  void report(const ShortcutResult& result);
  void refresh_status();

  std::function<void(const std::string&, double)> notice_;
  std::string message_;
  bool error_ = false;
  std::optional<ShortcutTarget> awaiting_;
  bool open_confirm_ = false;
  std::array<ShortcutOwnership, 2> status_{};
  int status_frame_ = -100;  // the frame the statuses were read at
};

}  // namespace quillmere
