// Whole-file reads and crash-safe whole-file writes for user data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

// Writes `bytes` to a new temporary file beside `path` (a unique hidden name ending in
// ".quillmere-tmp", created exclusively and never through a link, with the permission bits of the
// file it replaces), flushes it to the disk, renames it over `path` and flushes the folder. When
// `path` is a link, the file it names is replaced and the link stays. On any failure returns false,
// leaves `path` exactly as it was and removes the temporary file.
bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// The same; on failure `why` receives the system's reason ("Read-only file system").
bool write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* why);

// Writes all of `bytes` to the open descriptor `fd`, going on after interrupted writes; false with
// errno set (EIO when the system wrote nothing) when it stops short.
bool write_all(int fd, std::span<const std::uint8_t> bytes);

// Makes `path` a second name of the file `existing` (a hard link through a unique temporary name,
// renamed over `path`, the folder flushed); false where links are not possible.
bool link_atomic(const std::filesystem::path& existing, const std::filesystem::path& path);

// Flushes a folder's entries (renames, new files) to the disk; false when it cannot be opened.
bool sync_folder(const std::filesystem::path& folder);
// Flushes a file's data to the disk.
bool sync_file(const std::filesystem::path& path);

// Whether a file name has the form of write_file_atomic's temporary files.
bool is_temp_file_name(const std::string& name);
// Removes the temporary files write_file_atomic leaves when the process is killed mid-write (only
// regular files of that form, directly in `folder`); returns how many went.
int remove_temp_files(const std::filesystem::path& folder);

// Why a file was not read.
enum class ReadProblem { none, missing, not_a_file, too_large, unreadable };

struct FileRead {
  std::vector<std::uint8_t> bytes;
  ReadProblem problem = ReadProblem::none;
  std::string reason;  // for messages, e.g. "it is a named pipe, not a regular file"; empty when read

  bool ok() const { return problem == ReadProblem::none; }
};

// What to do with a file longer than the limit: refuse it, or read only its first bytes (for
// formats that ignore what follows).
enum class WhenLarger { refuse, read_start };

// Reads a file the program opens on its own. Links are followed; only a regular file is read (a
// named pipe would block until a writer came, a device such as /dev/zero never ends), and never
// more than `max_bytes`. Nothing blocks: a pipe is opened without waiting for a writer.
FileRead read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                           WhenLarger when_larger = WhenLarger::refuse);

// Ceiling of read_file when the caller names none: far above any file this program keeps.
inline constexpr std::uint64_t default_read_limit = std::uint64_t(64) << 20;

// The whole file as bytes, or nothing when it cannot be read (see read_regular_file; a file
// longer than `max_bytes` is refused). An empty file reads as an empty vector.
std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path,
                                                   std::uint64_t max_bytes = default_read_limit);

// "64 KiB", "1 MiB" or "1000 bytes", for messages about size limits.
std::string format_byte_count(std::uint64_t bytes);

}  // namespace quillmere
