// Runs a check in a child process with a time and memory ceiling, so that code which hangs or grows
// without end fails its test instead of taking the whole test program with it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace quillmere::test {

// 0 when `check` returned true, 1 when it returned false, above 128 when the child was killed
// (20 seconds passed, or it ran out of the `memory_limit` bytes of address space).
inline int run_bounded(const std::function<bool()>& check, rlim_t memory_limit = rlim_t(1) << 30) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit memory{memory_limit, memory_limit};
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
