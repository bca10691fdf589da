#include "achievements/memory_map.h"

#include "core/machine.h"

namespace quillmere::achievements {
namespace {

constexpr std::uint32_t ewram_start = 0x08000;
constexpr std::uint32_t save_start = 0x48000;

std::uint8_t byte_at(const Machine& machine, std::uint32_t address) {
    if (address < ewram_start) return machine.iwram[address];
    if (address < save_start) return machine.ewram[address - ewram_start];
    std::uint32_t offset = address - save_start;
    std::uint32_t valid = machine.has_eeprom ? machine.eeprom_size : 32768;
    return offset < valid && offset < sizeof machine.save_mem ? machine.save_mem[offset] : 0;
}

}  // namespace

std::uint32_t read_memory(const Machine* machine, std::uint32_t address, std::uint8_t* buffer, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t at = std::uint64_t(address) + i;
        if (at >= memory_map_end) return i;
        buffer[i] = machine != nullptr ? byte_at(*machine, static_cast<std::uint32_t>(at)) : 0;
    }
    return count;
}

}  // namespace quillmere::achievements
