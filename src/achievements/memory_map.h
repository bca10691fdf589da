// The GBA memory as RetroAchievements addresses it: on-chip work RAM from 0x00000, on-board work
// RAM from 0x08000 and the cartridge save memory from 0x48000, up to 0x57FFF.
#pragma once

#include <cstdint>

namespace quillmere {

struct Machine;

namespace achievements {

inline constexpr std::uint32_t memory_map_end = 0x58000;

// Copies count bytes from address upwards into buffer and returns how many were delivered: fewer
// only when the read runs past the end of the map. Without a machine each byte reads 0.
std::uint32_t read_memory(const Machine* machine, std::uint32_t address, std::uint8_t* buffer, std::uint32_t count);

}  // namespace achievements
}  // namespace quillmere
