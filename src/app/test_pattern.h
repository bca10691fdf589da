// The picture shown instead of a game with --test-pattern: a red/green gradient whose blue part scrolls.
#pragma once

#include <cstdint>
#include <span>

namespace quillmere {

// Fills 240 x 160 BGR555 pixels for loop frame `t`: red = 31x / 239, green = 31y / 159,
// blue = (x + y + t / 2) mod 32.
void draw_test_pattern(std::span<std::uint16_t> pixels, long long t);

}  // namespace quillmere
