// The player's keys for pausing, the picture and the sound: pause and single frames, screenshots,
// mute and volume, and the pause while the window is away.
#include "app/app.h"

#include "app/screenshot.h"
#include "storage/settings_registry.h"
#include "ui/toasts.h"

#include <ctime>

namespace quillmere {
namespace {

constexpr double sound_caption_seconds = 1.5;
constexpr int away_wait_ms = 500;  // wakes now and then even without events
constexpr int screenshot_thumbnail_width = 240;
constexpr int screenshot_notice_ms = 4000;
constexpr const char* paused_caption = "Paused";

}  // namespace

void App::toggle_pause() {
  if (session_->player_pause().toggle()) {
    audio_output_.fade_out();
  } else {
    // Nothing stale plays on: the game's sound starts again from its next frame.
    audio_output_.clear();
  }
}

void App::frame_advance() {
  const bool was_paused = session_->player_pause().paused();
  session_->player_pause().step();
  if (!was_paused) audio_output_.fade_out();
}

void App::update_standing_caption() {
  const bool paused = mode_ == ScreenMode::game && session_->has_game() && session_->player_pause().paused();
  presenter_->set_standing_caption(paused || away_ ? paused_caption : "");
}

void App::take_screenshot() { presenter_->request_picture_capture(); }

void App::save_captured_picture() {
  std::optional<RgbPicture> picture = presenter_->take_captured_picture();
  if (!picture) return;
  const ScreenshotResult result = save_screenshot(*picture, screenshot_folder(), std::time(nullptr));
  if (!result.ok) {
    std::fprintf(stderr, "quillmere: could not save the screenshot: %s\n", result.why.c_str());
    post_toast("Couldn't save the screenshot", result.why, nullptr, 0, 0, screenshot_notice_ms, ToastKind::error);
    return;
  }
  std::fprintf(stderr, "quillmere: screenshot saved: %s\n", result.path.string().c_str());
  const RgbaThumbnail thumbnail = thumbnail_of(*picture, screenshot_thumbnail_width);
  post_toast("Screenshot saved", result.path.filename().string(), thumbnail.rgba.data(), thumbnail.width,
             thumbnail.height, screenshot_notice_ms, ToastKind::success);
}

void App::toggle_mute() {
  muted_ = !muted_;
  show_caption(muted_ ? "Sound off" : "Sound on", sound_caption_seconds);
}

void App::change_volume(int step) {
  const int volume = volume_after_step(read_setting(config_, settings::volume), step);
  write_setting(config_, settings::volume, volume);
  show_caption(volume_caption(volume, muted_), sound_caption_seconds);
}

bool App::wait_while_away() {
  const AwayRules rules{read_setting(config_, settings::pause_focus_lost),
                        read_setting(config_, settings::pause_hidden)};
  const bool away = presence_.away(rules);
  if (away != away_) {
    away_ = away;
    if (away_) {
      audio_output_.fade_out();
      // The caption goes up before the loop stops drawing.
      update_standing_caption();
      if (!presence_.out_of_sight()) draw(false, false);
    } else {
      // Back without a burst: no stale sound, no frames to catch up.
      audio_output_.clear();
      pacer_.restart();
    }
    if (options_.verbose)
      std::fprintf(stderr, "quillmere: %s\n", away_ ? "window away: paused" : "window back: running");
  }
  if (!away_) return false;
  // No emulation and no drawing: the loop sleeps until something happens.
  const bool woke = SDL_WaitEventTimeout(nullptr, away_wait_ms);
  poll_events();
  if (woke && away_ && !presence_.out_of_sight() && presence_.away(rules)) draw(false, false);
  return true;
}

}  // namespace quillmere
