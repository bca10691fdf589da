// The program started on a private X server (x_session.h), for the tests that drive it with real key
// events. They skip where Xvfb or xdotool is missing.
#pragma once

#include "support/program_test.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace quillmere::test {

class ProgramOnX : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!IsSkipped() && !x.ready()) GTEST_SKIP() << "needs Xvfb and xdotool";
  }
  // Starts the program on the X server with its data in work/prefs; its standard error goes to err.txt.
  pid_t start(const std::string& arguments) {
    return start_command("cd " + quoted(work.string()) + " && " + x.environment() +
                         " XDG_DATA_HOME=" + quoted((work / "xdg").string()) + " exec " + quoted(QUILLMERE_EXECUTABLE) +
                         " --pref-dir prefs --mute " + arguments + " 2>err.txt");
  }
  // Checks `done` every 100 ms until it holds or `seconds` pass; whether it came to hold.
  template <class Done>
  static bool wait_until(Done done, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  XSession x;
};

}  // namespace quillmere::test
