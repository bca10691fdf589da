#include "base/file_io.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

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
  std::filesystem::path temp = path;
  temp += ".tmp";

  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return false;

  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool flushed = written && flush_to_disk(file);
  // fclose can report the last deferred write error, so its result counts too.
  const bool closed = std::fclose(file) == 0;
  if (!written || !flushed || !closed) return false;

  std::error_code error;
  std::filesystem::rename(temp, path, error);
  return !error;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  // Only a regular file is read: a folder opens on some systems, a named pipe blocks the open
  // until a writer appears, and a device such as /dev/zero never ends.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;

  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;

  std::vector<std::uint8_t> bytes;
  char chunk[65536];
  while (in) {
    in.read(chunk, sizeof chunk);
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace quillmere
