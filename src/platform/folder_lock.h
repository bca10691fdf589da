// One writer per folder: an exclusive lock on a lock file inside it, which the kernel lets go of
// when the process ends, however it ends, so a crash never leaves a folder locked.
#pragma once

#include <chrono>
#include <filesystem>

namespace quillmere::platform {

// Set in the environment of a copy of the program that this program starts in its own place (the
// relaunch after an update): that copy waits for the folder while the old one finishes its exit.
inline constexpr const char* relaunch_variable = "QUILLMERE_RELAUNCHED";

enum class LockState {
  held,            // this process is the folder's writer
  held_elsewhere,  // another process is, and did not let go within the wait
  unavailable,     // no lock file can be made there (a read-only folder); nobody can write it anyway
};

class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // Locks "quillmere.lock" in `folder`, waiting up to `wait` while another process holds it.
  static FolderLock acquire(const std::filesystem::path& folder, std::chrono::milliseconds wait);

  LockState state() const { return state_; }
  bool held() const { return state_ == LockState::held; }

 private:
  int fd_ = -1;
  LockState state_ = LockState::unavailable;
};

}  // namespace quillmere::platform
