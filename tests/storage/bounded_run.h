// Runs a check in a child process with a time and memory ceiling, so that code which hangs or grows
// without end fails its test instead of taking the whole test program with it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace quillmere::test {

// The address space this process holds now, in bytes.
inline rlim_t address_space_in_use() {
  unsigned long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}

// 0 when `check` returned true, 1 when it returned false, above 128 when the child was killed
// (20 seconds passed, or it ran out of address space: `memory_limit` bytes more than the test
// program held already, which under AddressSanitizer is terabytes of reserved shadow memory).
inline int run_bounded(const std::function<bool()>& check, rlim_t memory_limit = rlim_t(1) << 30) {
  const rlim_t ceiling = address_space_in_use() + memory_limit;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit memory{ceiling, ceiling};
    ::setrlimit(RLIMIT_AS, &memory);
    ::alarm(20);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace quillmere::test
