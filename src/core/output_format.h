// What the machine puts out, for everyone who shows, stores or plays it: a 240 x 160 picture and
// stereo sound at 32768 frames a second.
#pragma once

#include <cstdint>

namespace quillmere {

inline constexpr std::uint32_t screen_width = 240;
inline constexpr std::uint32_t screen_height = 160;
inline constexpr std::uint32_t sample_rate = 32768;  // stereo sample frames per second

}  // namespace quillmere
