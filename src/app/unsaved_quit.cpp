// App's endings of a game whose progress is not in its battery file: a quit, a restart, another ROM
// or an imported save asks the player (try writing it again, write it elsewhere, go back, or go on
// and lose it) rather than losing it without a word.
#include "app/app.h"

#include "app/app_rules.h"
#include "ui/unsaved_quit_dialog.h"

#include <cstdio>
#include <utility>

namespace quillmere {
namespace {

constexpr SDL_DialogFileFilter battery_save_filters[] = {{"Battery save", "sav"}};

}  // namespace

void App::quit() {
  // Runs nobody watches (a frame limit) end at once; run() then reports what was not written.
  if (options_.frames >= 0) {
    running_ = false;
    return;
  }
  end_game_then(UnsavedEnding::quit, [this](UnwrittenProgress) { running_ = false; });
}

void App::end_game_then(UnsavedEnding ending, std::function<void(UnwrittenProgress)> go_on,
                        std::function<void()> go_back) {
  GameEndFacts facts;
  facts.question_open = unsaved_quit_.open;
  facts.frame_limit = options_.frames >= 0;
  const auto unwritten = facts.question_open ? std::nullopt : session_->unwritten_battery();
  facts.battery_unwritten = unwritten.has_value();
  switch (game_end_step(facts)) {
    case GameEndStep::go_on: go_on(UnwrittenProgress::keep); return;
    case GameEndStep::turn_down:
      if (go_back) go_back();
      return;
    case GameEndStep::go_on_and_report:
      std::fprintf(stderr, "quillmere: %s\n", unwritten->at_exit.c_str());
      progress_given_up_ = true;
      go_on(UnwrittenProgress::discard);
      return;
    case GameEndStep::ask: break;
  }
  unsaved_quit_.open = true;
  unsaved_quit_.open_request = true;
  unsaved_quit_.announced = false;
  unsaved_quit_.view = UnsavedQuitView{ending, unwritten->notice.title, unwritten->notice.detail, {}, false, false};
  unsaved_quit_.go_on = std::move(go_on);
  unsaved_quit_.go_back = std::move(go_back);
}

void App::draw_unsaved_quit() {
  if (!unsaved_quit_.open) return;
  const UnsavedQuitFrame frame =
      draw_unsaved_quit_dialog(std::exchange(unsaved_quit_.open_request, false), unsaved_quit_.view);
  // Said once the question is on screen and takes keys, so whoever reads it can answer at once.
  if (frame.taking_keys && !std::exchange(unsaved_quit_.announced, true))
    std::fprintf(stderr, "quillmere: %s; the player is asked before %s\n", unsaved_quit_.view.title.c_str(),
                 unsaved_ending_words(unsaved_quit_.view.ending).asked_before);
  // The question closes before its answer is carried out, which may ask again.
  auto answer = [this] {
    unsaved_quit_.open = false;
    unsaved_quit_.go_back = {};
    return std::exchange(unsaved_quit_.go_on, {});
  };
  switch (frame.choice) {
    case UnsavedQuitChoice::none: break;
    case UnsavedQuitChoice::retry:
      if (const auto unwritten = session_->unwritten_battery()) {
        unsaved_quit_.view.detail = unwritten->notice.detail;
        unsaved_quit_.view.status = "Writing the save failed again.";
        unsaved_quit_.view.status_error = true;
      } else {
        answer()(UnwrittenProgress::keep);  // written: the ending goes ahead
      }
      break;
    case UnsavedQuitChoice::export_elsewhere: {
      const std::filesystem::path folder = session_->rom_path().parent_path();
      const std::filesystem::path suggested = folder / (session_->rom_path().stem().string() + ".sav");
      unsaved_quit_dialogs_.save_file(window_, battery_save_filters, suggested,
                                      [this](const std::filesystem::path& destination) {
                                        std::string message;
                                        const bool ok = session_->export_unwritten_battery(destination, message);
                                        unsaved_quit_.view.status = message;
                                        unsaved_quit_.view.status_error = !ok;
                                        if (ok) unsaved_quit_.view.exported = true;
                                      });
      break;
    }
    case UnsavedQuitChoice::keep_playing: {
      unsaved_quit_.open = false;
      unsaved_quit_.go_on = {};
      if (auto go_back = std::exchange(unsaved_quit_.go_back, {})) go_back();
      break;
    }
    case UnsavedQuitChoice::quit_anyway: {
      const bool exported = unsaved_quit_.view.exported;
      const auto unwritten = session_->unwritten_battery();
      // A quit reports the loss as the program ends; another ending says it now.
      if (unwritten && !exported && unsaved_quit_.view.ending != UnsavedEnding::quit) {
        std::fprintf(stderr, "quillmere: %s\n", unwritten->at_exit.c_str());
        progress_given_up_ = true;
      }
      answer()(unwritten ? UnwrittenProgress::discard : UnwrittenProgress::keep);
      break;
    }
  }
}

int App::exit_status_after_battery() {
  const auto unwritten = session_->unwritten_battery();
  if (!unwritten) return progress_given_up_ ? 1 : 0;
  std::fprintf(stderr, "quillmere: %s\n", unwritten->at_exit.c_str());
  return 1;
}

}  // namespace quillmere
