// Which game a rewind history or a battery notice belongs to. The session numbers every game it
// starts and never reuses a number: a machine's address says nothing, since a new machine often
// lands where the one before it was freed.
#pragma once

#include <cstdint>

namespace quillmere {

using GameId = std::uint64_t;
inline constexpr GameId no_game = 0;

}  // namespace quillmere
