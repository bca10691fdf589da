#include "base/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

// Pushes the data to the disk before the rename, so a power cut cannot leave a renamed
// but empty file in place of the user's previous one.
bool flush_to_disk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#if defined(__unix__) || defined(__APPLE__)
  if (::fsync(::fileno(file)) != 0) return false;
#endif
  return true;
}

}  // namespace

bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return write_file_atomic(path, bytes, nullptr);
}

bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* why) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  const auto failed_with = [why](int error) {
    if (why != nullptr) *why = std::strerror(error);
    return false;
  };

  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return failed_with(errno);

  errno = 0;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool flushed = written && flush_to_disk(file);
  int error_number = errno;
  // fclose can report the last deferred write error, so its result counts too.
  const bool closed = std::fclose(file) == 0;
  if (!closed && error_number == 0) error_number = errno;
  if (!written || !flushed || !closed) return failed_with(error_number != 0 ? error_number : EIO);

  std::error_code error;
  std::filesystem::rename(temp, path, error);
  if (error) {
    if (why != nullptr) *why = error.message();
    return false;
  }
  return true;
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
