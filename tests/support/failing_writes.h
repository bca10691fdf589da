// Makes every file write of this process past `limit` bytes fail, as a full disk would, for as long
// as the object lives: a file-size limit (which holds for root too), with the signal that limit
// raises ignored so the write returns an error instead.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace quillmere::test {

class FailingWrites {
 public:
  explicit FailingWrites(rlim_t limit = 0) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FailingWrites() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

}  // namespace quillmere::test
