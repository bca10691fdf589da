#include "update/install.h"

#include "base/file_io.h"
#include "base/sentence.h"
#include "platform/folder_lock.h"
#include "platform/platform.h"

#include <SDL3/SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace quillmere::update {

namespace fs = std::filesystem;

namespace {

constexpr const char* write_test_prefix = ".quillmere-write-test-";

// Appends to the whole name rather than replacing the extension, so "q.AppImage" becomes
// "q.AppImage.new".
fs::path with_suffix(const fs::path& p, const char* suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

// A folder and everything in it; a few retries when something keeps it busy.
void remove_folder(const fs::path& folder) {
  std::error_code ec;
  // Removing a folder that doesn't exist is no error, so the usual case returns on the first pass.
  for (int attempt = 0; attempt < 10; ++attempt) {
    fs::remove_all(folder, ec);
    if (!ec || !fs::exists(folder, ec)) return;
  }
}

bool copy_with_permissions(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

InstallTarget examine_install_location(const fs::path& program_path) {
  InstallTarget t;
  std::error_code ec;
  if (program_path.empty() || !fs::is_regular_file(program_path, ec)) {
    t.problem = "Couldn't find the Quillmere program on disk.";
    return t;
  }
  t.program_path = program_path;
  t.program_folder = program_path.parent_path();
  t.new_path = with_suffix(program_path, ".new");
  // A name of its own (mkdtemp), removed at once; one left by a kill is removed by cleanup_leftovers.
  std::string probe = (t.program_folder / (std::string(write_test_prefix) + "XXXXXX")).string();
  if (::mkdtemp(probe.data()) != nullptr) {
    ::rmdir(probe.c_str());
    t.ok = true;
  } else {
    t.problem =
        "Quillmere can't write to its folder (" + t.program_folder.string() + "), so it can't update itself there.";
  }
  return t;
}

InstallTarget examine_install_location() {
  // From an AppImage, /proc/self/exe lies inside the read-only mount: the file to replace is the image.
  return examine_install_location(platform::program_file());
}

bool is_linux_program(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, 4) && std::memcmp(magic,
                                          "\x7F"
                                          "ELF",
                                          4) == 0;
}

bool install_files(const InstallTarget& target, std::string& error) {
  const fs::path old_path = with_suffix(target.program_path, ".old");
  std::error_code ec;
  fs::remove(old_path, ec);

  // The previous version stays reachable as ".old" while the program keeps its own name throughout.
  if (::link(target.program_path.c_str(), old_path.c_str()) != 0) {
    const int link_error = errno;
    if (!copy_with_permissions(target.program_path, old_path)) {
      error = "Couldn't move the current version aside: " + as_sentence(std::strerror(link_error));
      fs::remove(old_path, ec);
      return false;
    }
  }
  const fs::perms mode = fs::status(target.program_path, ec).permissions();
  if (!ec) fs::permissions(target.new_path, mode, fs::perm_options::replace, ec);
  // The new program's bytes and the ".old" name reach the disk before the swap, and the swap after
  // it: a power cut then leaves either version whole, never an empty program.
  if (!ec && !sync_file(target.new_path)) ec = std::error_code(errno, std::generic_category());
  sync_folder(target.program_folder);
  if (ec || ::rename(target.new_path.c_str(), target.program_path.c_str()) != 0) {
    error = "Couldn't put the new version in place: " + as_sentence(ec ? ec.message() : std::strerror(errno));
    fs::remove(old_path, ec);
    return false;
  }
  sync_folder(target.program_folder);
  return true;
}

void cleanup_leftovers(const InstallTarget& target) {
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = fs::current_path(ec);
  remove_folder(temp / "quillmere-update");
  if (target.program_path.empty()) return;
  remove_folder(target.program_folder / ".quillmere-update");
  fs::remove(with_suffix(target.program_path, ".new"), ec);
  fs::remove(with_suffix(target.program_path, ".old"), ec);
  // Write tests a kill interrupted: empty folders of that name only.
  for (fs::directory_iterator it(target.program_folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(write_test_prefix) && !it->is_symlink(ec) && it->is_directory(ec)) ::rmdir(it->path().c_str());
  }

  // A list of ".old" files that an earlier version could not delete while they were running.
  const fs::path list = target.program_folder / ".quillmere-update-old.txt";
  std::ifstream in(list);
  if (!in) return;
  std::vector<std::string> kept;
  const fs::path folder = fs::weakly_canonical(target.program_folder, ec);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const fs::path p = fs::weakly_canonical(fs::path(line), ec);
    if (ec || p.extension() != ".old") continue;
    const fs::path rel = p.parent_path().lexically_relative(folder);
    if (rel.empty() || *rel.begin() == "..") continue;  // only within the program's folder
    if (fs::exists(p, ec) && !fs::remove(p, ec)) kept.push_back(line);
  }
  in.close();
  if (kept.empty()) {
    fs::remove(list, ec);
  } else {
    std::ofstream out(list, std::ios::trunc);
    for (const std::string& k : kept) out << k << '\n';
  }
}

bool start_program(const fs::path& program_path) {
  const std::string path = program_path.string();
  const char* args[] = {path.c_str(), nullptr};
  // The new program starts while this one still holds the data folder: told so, it waits for it.
  SDL_Environment* environment = SDL_CreateEnvironment(true);
  if (environment) SDL_SetEnvironmentVariable(environment, platform::relaunch_variable, "1", true);
  SDL_PropertiesID props = SDL_CreateProperties();
  SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ARGS_POINTER, const_cast<char**>(args));
  if (environment) SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ENVIRONMENT_POINTER, environment);
  SDL_SetBooleanProperty(props, SDL_PROP_PROCESS_CREATE_BACKGROUND_BOOLEAN, true);
  SDL_Process* process = SDL_CreateProcessWithProperties(props);
  SDL_DestroyProperties(props);
  if (environment) SDL_DestroyEnvironment(environment);
  if (!process) return false;
  SDL_DestroyProcess(process);  // only the handle: the new program runs on
  return true;
}

}  // namespace quillmere::update
