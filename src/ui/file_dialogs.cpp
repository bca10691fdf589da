/*
 * Shows SDL's open and save dialogs and carries each answer back to the main thread. A
 * heap-allocated request travels through SDL as the callback's user pointer; the callback queues
 * the answer or failure under a mutex, and a later take_answers runs the caller's functions. The
 * FileDialogs object must outlive its open dialogs, since the requests point back to it.
 */
#include "ui/file_dialogs.h"

#include "base/sentence.h"

#include <string>

namespace quillmere {

namespace {

struct Request {
  FileDialogs* owner;
  FileDialogs::Chosen chosen;
};

void SDLCALL answered(void* userdata, const char* const* files, int) {
  // Null: the dialog could not be shown; an empty list: the player cancelled, which does nothing.
  Request* request = static_cast<Request*>(userdata);
  // The error text is read here because SDL keeps it per thread.
  if (!files) request->owner->post_failure("No file dialog could be shown: " + as_sentence(SDL_GetError()));
  else if (files[0])
    request->owner->post_answer(std::move(request->chosen),
                                std::filesystem::path(reinterpret_cast<const char8_t*>(files[0])));
  // Frees what open_file or save_file allocated, on a cancel too, so the pointer is dead after
  // this one answer.
  delete request;
}

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string dialog_folder_location(const std::filesystem::path& folder) {
  std::string location = utf8(folder);
  // "/roms" becomes "/roms/", "/" stays as it is, and empty stays empty so that open_file passes
  // null.
  if (!location.empty() && location.back() != '/') location += '/';
  return location;
}

void FileDialogs::open_file(SDL_Window* parent, std::span<const SDL_DialogFileFilter> filters,
                            const std::filesystem::path& start, Chosen chosen) {
  const std::string location = dialog_folder_location(start);
  SDL_ShowOpenFileDialog(answered, new Request{this, std::move(chosen)}, parent, filters.data(),
                         static_cast<int>(filters.size()), location.empty() ? nullptr : location.c_str(), false);
}

void FileDialogs::save_file(SDL_Window* parent, std::span<const SDL_DialogFileFilter> filters,
                            const std::filesystem::path& suggested, Chosen chosen) {
  const std::string location = utf8(suggested);
  SDL_ShowSaveFileDialog(answered, new Request{this, std::move(chosen)}, parent, filters.data(),
                         static_cast<int>(filters.size()), location.empty() ? nullptr : location.c_str());
}

void FileDialogs::post_answer(Chosen chosen, std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  answers_.emplace_back(std::move(chosen), std::move(path));
}

void FileDialogs::post_failure(std::string message) {
  std::lock_guard lock(mutex_);
  failures_.push_back(std::move(message));
}

void FileDialogs::take_answers() {
  std::vector<std::pair<Chosen, std::filesystem::path>> answers;
  std::vector<std::string> failures;
  {
    // The swap empties the queues under a short lock. The handlers then run unlocked, so one may
    // post without deadlocking; what it posts waits for the next call.
    std::lock_guard lock(mutex_);
    answers.swap(answers_);
    failures.swap(failures_);
  }
  for (const std::string& failure : failures)
    if (on_failure) on_failure(failure);
  for (auto& [chosen, path] : answers)
    if (chosen) chosen(path);
}

}  // namespace quillmere
