// The real program started on a private X server (x_session.h) in a fresh folder of its own, for the
// tests that drive it with real key events. They skip where Xvfb or xdotool is missing, and where the
// build pins the ROM fingerprint, which the stand-in cartridge does not have.
#pragma once

#include "build_config.h"
#include "run_quillmere.h"
#include "temp_folder.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace quillmere::test {

inline const std::string standin = QUILLMERE_CART_DIR "/standin.gba";

class ProgramOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (build::pinned_sha1[0] != '\0') GTEST_SKIP() << "this build pins the ROM fingerprint";
        if (!x.ready()) GTEST_SKIP() << "needs Xvfb and xdotool";
        work = fresh_folder();
    }
    // Starts the program on the X server with its data in work/prefs; its standard error goes to err.txt.
    pid_t start(const std::string& arguments) {
        return start_command("cd " + quoted(work.string()) + " && " + x.environment() + " XDG_DATA_HOME=" +
                             quoted((work / "xdg").string()) + " exec " + quoted(QUILLMERE_EXECUTABLE) +
                             " --pref-dir prefs --mute " + arguments + " 2>err.txt");
    }
    static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    XSession x;
    std::filesystem::path work;
};

}  // namespace quillmere::test
