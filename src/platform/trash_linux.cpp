// The freedesktop Trash in the user's data folder: each item goes to Trash/files under a name of its
// own, with Trash/info/<name>.trashinfo recording where it came from and when, so a file manager can
// put it back.
#include "platform/trash.h"

#include "base/file_io.h"
#include "platform/xdg_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

namespace quillmere {
namespace {

// Path= is a URL path: everything but unreserved characters and "/" is percent-encoded.
std::string escape_path(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string deletion_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

std::string candidate_name(const std::filesystem::path& original, int attempt) {
  if (attempt == 1) return original.filename().string();
  return original.stem().string() + "." + std::to_string(attempt) + original.extension().string();
}

// Claims a name by creating its .trashinfo exclusively, so two programs trashing at once never pick
// the same one.
bool reserve(const std::filesystem::path& info_file) {
  const int fd = ::open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Across file systems a rename is impossible: copy into the Trash, then take the original away.
bool move_across(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::copy(from, to,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
  if (error) {
    std::filesystem::remove_all(to, error);
    return false;
  }
  std::filesystem::remove_all(from, error);
  return !error;
}

}  // namespace

bool move_to_trash(const std::filesystem::path& path, std::filesystem::path* moved_from) {
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, error)) || error) return false;
  // A symbolic link goes to the Trash itself; what it points to stays.
  std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  if (error) return false;
  if (absolute.has_parent_path() && absolute.filename().empty()) absolute = absolute.parent_path();

  const std::filesystem::path data = xdg::data_home();
  if (data.empty()) return false;
  const std::filesystem::path trash = data / "Trash";
  std::filesystem::create_directories(trash / "files", error);
  std::filesystem::create_directories(trash / "info", error);
  std::filesystem::permissions(trash, std::filesystem::perms::owner_all, error);

  for (int attempt = 1; attempt < 10000; ++attempt) {
    const std::string name = candidate_name(absolute, attempt);
    const std::filesystem::path info = trash / "info" / (name + ".trashinfo");
    const std::filesystem::path target = trash / "files" / name;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error))) continue;
    if (!reserve(info)) {
      if (errno == EEXIST) continue;
      return false;
    }
    const std::string text =
        "[Trash Info]\nPath=" + escape_path(absolute.string()) + "\nDeletionDate=" + deletion_date() + "\n";
    const bool described =
        write_file_atomic(info, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    bool moved = false;
    if (described) {
      if (::rename(absolute.c_str(), target.c_str()) == 0) moved = true;
      else if (errno == EXDEV) moved = move_across(absolute, target);
    }
    if (!moved) {
      std::filesystem::remove(info, error);
      return false;
    }
    if (moved_from) *moved_from = absolute;
    return true;
  }
  return false;
}

std::string folder_url(const std::filesystem::path& path) {
  std::string text = path.string();
  for (char& c : text)
    if (c == '\\') c = '/';
  return text.starts_with("/") ? "file://" + text : "file:///" + text;
}

}  // namespace quillmere
