// App's quit while the game's progress is not in its battery file: the player is asked (try writing
// it again, write it elsewhere, keep playing, or quit anyway) rather than losing it without a word.
#include "app/app.h"

#include "ui/unsaved_quit_dialog.h"

#include <cstdio>
#include <utility>

namespace quillmere {
namespace {

constexpr SDL_DialogFileFilter battery_save_filters[] = {{"Battery save", "sav"}};

}  // namespace

void App::quit() {
  // Runs nobody watches (a frame limit) end at once; run() then reports what was not written.
  if (options_.frames < 0) {
    if (const auto unwritten = session_->unwritten_battery()) {
      const bool opening = !unsaved_quit_.open;
      unsaved_quit_.open = true;
      unsaved_quit_.open_request = opening;
      unsaved_quit_.view.title = unwritten->notice.title;
      unsaved_quit_.view.detail = unwritten->notice.detail;
      if (opening) {
        unsaved_quit_.view.status.clear();
        unsaved_quit_.view.exported = false;
        std::fprintf(stderr, "quillmere: %s; the player is asked before quitting\n", unwritten->notice.title.c_str());
      }
      return;
    }
  }
  running_ = false;
}

void App::draw_unsaved_quit() {
  if (!unsaved_quit_.open) return;
  const UnsavedQuitChoice choice =
      draw_unsaved_quit_dialog(std::exchange(unsaved_quit_.open_request, false), unsaved_quit_.view);
  switch (choice) {
    case UnsavedQuitChoice::none: break;
    case UnsavedQuitChoice::retry:
      if (const auto unwritten = session_->unwritten_battery()) {
        unsaved_quit_.view.detail = unwritten->notice.detail;
        unsaved_quit_.view.status = "Writing the save failed again.";
        unsaved_quit_.view.status_error = true;
      } else {
        unsaved_quit_.open = false;  // written: the quit goes ahead
        running_ = false;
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
    case UnsavedQuitChoice::keep_playing: unsaved_quit_.open = false; break;
    case UnsavedQuitChoice::quit_anyway:
      unsaved_quit_.open = false;
      running_ = false;
      break;
  }
}

int App::exit_status_after_battery() {
  const auto unwritten = session_->unwritten_battery();
  if (!unwritten) return 0;
  std::fprintf(stderr, "quillmere: %s\n", unwritten->at_exit.c_str());
  return 1;
}

}  // namespace quillmere
