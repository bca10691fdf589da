#include "base/file_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

constexpr const char* temp_suffix = ".quillmere-tmp";
constexpr int link_hops_limit = 40;  // the kernel's own limit for a chain of links

// A link is written through to the file it names, so the player's link stays a link. Relative
// links are read from the link's own folder. A dangling link names the file that will be created.
std::filesystem::path written_path(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop < link_hops_limit; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) return current;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current;
}

// ".<name>.", the start of every temporary name beside `target`.
std::string temp_prefix(const std::filesystem::path& target) {
  std::string prefix(1, '.');
  prefix += target.filename().string();
  prefix += '.';
  return prefix;
}

std::string random_letters(std::size_t count) {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint8_t noise[16] = {};
  if (::getrandom(noise, sizeof noise, 0) != ssize_t(sizeof noise)) {
    // Without the kernel's randomness the clock and the process still make a name that the
    // exclusive open checks.
    const auto mixed =
        std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (std::uint64_t(::getpid()) << 40);
    std::memcpy(noise, &mixed, sizeof mixed);
  }
  std::string letters;
  for (std::size_t i = 0; i < count; ++i) letters.push_back(alphabet[noise[i % sizeof noise] % (sizeof alphabet - 1)]);
  return letters;
}

// Creates a fresh temporary file beside `target`: a name nobody else has, made by this open alone
// (O_EXCL), never through a link (O_NOFOLLOW). Returns the descriptor or -1 with errno set.
int create_temp_beside(const std::filesystem::path& target, std::filesystem::path& temp) {
  const std::filesystem::path folder = target.parent_path();
  const std::string name = temp_prefix(target);
  for (int attempt = 0; attempt < 64; ++attempt) {
    temp = folder / (name + random_letters(8) + temp_suffix);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

bool sync_folder(const std::filesystem::path& folder) {
  const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

bool sync_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return write_file_atomic(path, bytes, nullptr);
}

bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* why) {
  const std::filesystem::path target = written_path(path);
  std::filesystem::path temp;
  const auto failed_with = [why, &temp](int error) {
    if (!temp.empty()) ::unlink(temp.c_str());
    if (why != nullptr) *why = std::strerror(error);
    return false;
  };

  const int fd = create_temp_beside(target, temp);
  if (fd < 0) {
    temp.clear();
    return failed_with(errno);
  }
  // The replaced file's permission bits carry over (a save the player made private stays private).
  struct stat previous {};
  if (::stat(target.c_str(), &previous) == 0 && S_ISREG(previous.st_mode)) ::fchmod(fd, previous.st_mode & 07777);

  // The data reaches the disk before the rename, so a power cut cannot leave a renamed but empty
  // file in place of the player's previous one.
  const bool stored = write_all(fd, bytes) && ::fsync(fd) == 0;
  int error_number = errno;
  // close can report the last deferred write error, so its result counts too.
  const bool closed = ::close(fd) == 0;
  if (!closed && stored) error_number = errno;
  if (!stored || !closed) return failed_with(error_number != 0 ? error_number : EIO);

  if (::rename(temp.c_str(), target.c_str()) != 0) return failed_with(errno);
  // The rename itself lives in the folder: flushed too, or a power cut can bring back the old file.
  sync_folder(target.parent_path());
  return true;
}

bool link_atomic(const std::filesystem::path& existing, const std::filesystem::path& path) {
  const std::filesystem::path target = written_path(path);
  const std::filesystem::path folder = target.parent_path();
  const std::string name = temp_prefix(target);
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::filesystem::path temp = folder / (name + random_letters(8) + temp_suffix);
    if (::link(existing.c_str(), temp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      ::unlink(temp.c_str());
      return false;
    }
    sync_folder(folder);
    return true;
  }
  return false;
}

bool is_temp_file_name(const std::string& name) {
  return name.size() > std::strlen(temp_suffix) + 1 && name.front() == '.' && name.ends_with(temp_suffix);
}

int remove_temp_files(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& entry = it->path();
    // Only regular files of the program's own temporary form; a link of that name is not followed.
    struct stat info {};
    if (!is_temp_file_name(entry.filename().string()) || ::lstat(entry.c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) && ::unlink(entry.c_str()) == 0) ++removed;
  }
  return removed;
}

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

FileRead failed(ReadProblem problem, std::string reason) {
  FileRead result;
  result.problem = problem;
  result.reason = std::move(reason);
  return result;
}

FileRead failed_errno(int error) {
  if (error == ENOENT || error == ENOTDIR) return failed(ReadProblem::missing, "it does not exist");
  return failed(ReadProblem::unreadable, std::strerror(error));
}

}  // namespace

FileRead read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes, WhenLarger when_larger) {
  // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; fstat then looks at what
  // was actually opened, so nothing can be swapped in between a check and the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed_errno(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed_errno(errno);
  if (!S_ISREG(info.st_mode)) return failed(ReadProblem::not_a_file, kind_of(info.st_mode));
  const std::uint64_t size = std::uint64_t(info.st_size);
  if (size > max_bytes && when_larger == WhenLarger::refuse)
    return failed(ReadProblem::too_large, "it is larger than " + format_byte_count(max_bytes));

  FileRead result;
  // The file may grow while it is read: one byte past the limit is enough to notice.
  const std::uint64_t wanted = when_larger == WhenLarger::refuse ? max_bytes + 1 : max_bytes;
  result.bytes.resize(std::size_t(std::min(size, wanted)));
  std::size_t got = 0;
  while (got < wanted) {
    if (got == result.bytes.size()) result.bytes.resize(std::size_t(std::min<std::uint64_t>(wanted, got + 65536)));
    const ssize_t n = ::read(fd, result.bytes.data() + got, result.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed_errno(errno);
    if (n == 0) break;
    got += std::size_t(n);
  }
  result.bytes.resize(got);
  if (got > max_bytes) {
    if (when_larger == WhenLarger::refuse)
      return failed(ReadProblem::too_large, "it is larger than " + format_byte_count(max_bytes));
    result.bytes.resize(std::size_t(max_bytes));
  }
  return result;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  FileRead read = read_regular_file(path, max_bytes);
  if (!read.ok()) return std::nullopt;
  return std::move(read.bytes);
}

std::string format_byte_count(std::uint64_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace quillmere
