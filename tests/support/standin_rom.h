// The stand-in cartridge the build makes (tests/cart/standin), as bytes.
#pragma once

#include "support/read_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quillmere::test {

inline std::vector<std::uint8_t> standin_rom() {
  auto rom = read_bytes(QUILLMERE_CART_DIR "/standin.gba");
  EXPECT_EQ(rom.size(), 16u << 20) << "the stand-in cartridge is missing";
  return rom;
}

}  // namespace quillmere::test
