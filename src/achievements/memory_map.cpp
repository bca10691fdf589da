/*
 * Translates flat RetroAchievements addresses into the machine's three memory areas, byte by byte.
 */
#include "achievements/memory_map.h"

#include "core/machine_view.h"

namespace quillmere::achievements {
namespace {

constexpr std::uint32_t ewram_start = 0x08000;
constexpr std::uint32_t save_start = 0x48000;

std::uint8_t byte_at(const MachineView& machine, std::uint32_t address) {
  // Each area is indexed from its own start, so 0x08010 reads work RAM at 0x10. Callers must keep
  // the address below memory_map_end.
  if (address < ewram_start) return machine.internal_ram()[address];
  if (address < save_start) return machine.work_ram()[address - ewram_start];
  // Past the battery's size (an EEPROM's 512 or 8192 bytes, 32 KiB of SRAM) the memory reads 0.
  const std::span<const std::uint8_t> save = machine.save_memory();
  const std::uint32_t offset = address - save_start;
  return offset < save.size() ? save[offset] : 0;
}

}  // namespace

std::uint32_t read_memory(const Machine* machine, std::uint32_t address, std::uint8_t* buffer, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    // The 64-bit sum cannot wrap, so a read near 0xFFFFFFFF stops instead of continuing at 0.
    std::uint64_t at = std::uint64_t(address) + i;
    if (at >= memory_map_end) return i;
    buffer[i] = machine != nullptr ? byte_at(MachineView(*machine), static_cast<std::uint32_t>(at)) : 0;
  }
  return count;
}

}  // namespace quillmere::achievements
