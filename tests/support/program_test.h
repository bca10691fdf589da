// Tests of the built program on the stand-in cartridge, each in a fresh folder of its own. A build
// that pins the ROM fingerprint does not accept the stand-in, so there they skip.
#pragma once

#include "build_config.h"
#include "support/run_quillmere.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quillmere::test {

inline const std::string standin = QUILLMERE_CART_DIR "/standin.gba";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (build::pinned_sha1[0] != '\0') GTEST_SKIP() << "this build pins the ROM fingerprint";
    work = fresh_folder();
  }

  std::filesystem::path work;
};

}  // namespace quillmere::test
