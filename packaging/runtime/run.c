/* Running AppRun as a child with the user's arguments, working folder and standard streams, passing
   termination signals on to it and handing its exit status back. */
#define _GNU_SOURCE
#include "runtime.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static sigset_t original_mask;

static sigset_t termination_signals(void) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

/* The runtime takes termination signals synchronously, so none can end it before it has cleaned up. */
void signals_hold(void) {
  sigset_t held = termination_signals();
  sigaddset(&held, SIGCHLD);
  sigprocmask(SIG_BLOCK, &held, &original_mask);
}

int termination_pending(void) {
  sigset_t pending, wanted = termination_signals();
  sigpending(&pending);
  for (int sig = 1; sig < NSIG; sig++)
    if (sigismember(&wanted, sig) == 1 && sigismember(&pending, sig) == 1) return sig;
  return 0;
}

pid_t start_apprun(const struct appimage* image, const char* appdir, char** args) {
  char apprun[PATH_MAX], owd[PATH_MAX];
  if (snprintf(apprun, sizeof apprun, "%s/AppRun", appdir) >= (int)sizeof apprun) return -1;
  setenv("APPIMAGE", image->path, 1);
  setenv("APPDIR", appdir, 1);
  setenv("ARGV0", args[0], 1);
  if (getcwd(owd, sizeof owd)) setenv("OWD", owd, 1);
  args[0] = apprun;

  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    /* Should the runtime be killed outright, the program, left without its files, is asked to end. */
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(EXIT_CANNOT_RUN);
    sigprocmask(SIG_SETMASK, &original_mask, NULL);
    execv(apprun, args);
    int err = errno;
    if (err == ENOENT) say("the image has no AppRun");
    else say("cannot run %s: %s%s", apprun, strerror(err), err == EIO ? " (the image is damaged)" : "");
    _exit(EXIT_CANNOT_RUN);
  }
  if (child < 0) say("cannot start a process: %s", strerror(errno));
  return child;
}

int wait_apprun(pid_t child) {
  sigset_t waited = termination_signals();
  sigaddset(&waited, SIGCHLD);
  for (;;) {
    siginfo_t info;
    int sig = sigwaitinfo(&waited, &info);
    if (sig == SIGCHLD) {
      int status;
      if (waitpid(child, &status, WNOHANG) == child) return status;
    } else if (sig > 0 && info.si_code != SI_KERNEL) {
      /* Signals from the terminal (SI_KERNEL) already reach the whole process group. */
      kill(child, sig);
    }
  }
}

_Noreturn void die_by_signal(int sig) {
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core); /* the program's crash is not the runtime's */
  signal(sig, SIG_DFL);
  raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, NULL);
  exit(128 + sig);
}

_Noreturn void exit_like(int wait_status) {
  if (WIFSIGNALED(wait_status)) die_by_signal(WTERMSIG(wait_status));
  exit(WEXITSTATUS(wait_status));
}
