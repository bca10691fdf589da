// A private X server (Xvfb, on the first free display) and real key events through xdotool, for tests
// that drive the program as a player does. Tests skip when either program is missing.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace quillmere::test {

inline bool have_program(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

class XSession {
 public:
  XSession() {
    if (!have_program("Xvfb") || !have_program("xdotool")) return;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      close(pipe_fds[0]);
      const std::string fd = std::to_string(pipe_fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipe_fds[1]);
    // The server writes its display number and a line feed once it accepts clients.
    std::string number;
    char c = 0;
    while (number.size() < 16) {
      const ssize_t got = read(pipe_fds[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      number.push_back(c);
    }
    close(pipe_fds[0]);
    if (!number.empty() && c == '\n') display_ = ":" + number;
  }
  ~XSession() {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ready() const { return !display_.empty(); }
  // Environment settings that put a program on this server.
  std::string environment() const { return "DISPLAY=" + display_ + " SDL_VIDEO_DRIVER=x11"; }

  // Runs xdotool with the given arguments on this display; true when it succeeded.
  bool xdotool(const std::string& arguments) const {
    return std::system(("DISPLAY=" + display_ + " xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
  }
  // Waits until a window with this exact title is shown, then gives it the keyboard focus at once,
  // as a window manager does with a new window (this server runs none).
  bool focus_window(const std::string& title) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      if (xdotool("search --onlyvisible --name '^" + title + "$' windowfocus --sync")) return true;
    }
    return false;
  }
  // Holds a key long enough for several frames to see it.
  void press(const std::string& key) const {
    xdotool("keydown " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    xdotool("keyup " + key);
  }

 private:
  pid_t server_ = -1;
  std::string display_;
};

// Starts a shell command in the background; returns its process id.
inline pid_t start_command(const std::string& command) {
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Waits for a process; its exit status, or -1 when a signal ended it.
inline int wait_for(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quillmere::test
