// The cartridge EEPROM: the games send each command as one DMA of 16-bit units, one bit per unit,
// and read answers back one bit per 16-bit read. A 4-kbit chip takes 6-bit addresses, a 64-kbit
// chip 14-bit ones; the chip size follows whichever the game uses.
#include "core/save.h"

#include <algorithm>

#include "core/memory/bus.h"
#include "core/units.h"

namespace quillmere {

namespace {

constexpr u32 command_bits = 81;  // the longest command: a 64-kbit write
constexpr u32 read_done = 68;     // 4 dummy bits + 64 data bits; after that the chip reads ready

// The w bits from position `first`, most significant first.
u32 read_field(const Machine& m, u32 first, u32 w) {
  u32 v = 0;
  for (u32 i = 0; i < w; ++i) v = (v << 1) | m.eeprom_bits[first + i];
  return v;
}

}  // namespace

bool is_eeprom_address(const Machine& m, u32 addr) {
  // Above 16 MiB the ROM needs all of 0x0D000000-0x0DFFFEFF, so only the last 256 bytes remain.
  if ((addr >> 24) != 0x0D || !m.has_eeprom) return false;
  return m.rom.size() <= 0x1000000 || addr >= 0x0DFFFF00;
}

void eeprom_write_bit(Machine& m, u32 bit) {
  if (m.eeprom_bit_count < command_bits) m.eeprom_bits[m.eeprom_bit_count] = static_cast<u8>(bit & 1);
  // The count runs on past 81 so that an oversize DMA is recognised and ignored; it saturates
  // rather than wrap into a plausible length.
  if (m.eeprom_bit_count != 0xFFFFFFFFu) ++m.eeprom_bit_count;
}

u32 eeprom_read_bit(Machine& m) {
  if (m.eeprom_read_bit >= read_done) return 1;
  const u32 c = m.eeprom_read_bit++;
  if (c < 4) return 0;
  const u32 byte = m.save_mem[(m.eeprom_read_addr + (c - 4) / 8) % 8192];
  return (byte >> (7 - (c - 4) % 8)) & 1;
}

void eeprom_reset_bits(Machine& m) { m.eeprom_bit_count = 0; }

void eeprom_command(Machine& m, u32 units) {
  const u32 bits = std::min(m.eeprom_bit_count, command_bits);
  m.eeprom_bit_count = 0;
  // Anything but a whole, well-formed command is noise on the bus and is dropped without a trace.
  if (units != bits || bits < 9 || m.eeprom_bits[0] != 1) return;
  const bool read_request = m.eeprom_bits[1] == 1;
  const u32 overhead = read_request ? 3 : 67;  // start bits and stop bit, plus 64 data bits for a write
  if (bits < overhead) return;
  const u32 w = bits - overhead;
  if (w != 6 && w != 14) return;
  m.eeprom_size = w == 6 ? 512 : 8192;
  const u32 address = (read_field(m, 2, w) & (w == 6 ? 0x3F : 0x3FF)) * 8;
  if (read_request) {
    m.eeprom_read_addr = address;
    m.eeprom_read_bit = 0;
    return;
  }
  for (u32 i = 0; i < 8; ++i) {
    const u8 byte = static_cast<u8>(read_field(m, 2 + w + 8 * i, 8));
    if (m.save_mem[address + i] != byte) {
      m.save_mem[address + i] = byte;
      m.save_dirty = true;
      note_store(m, marks_save + ((address + i) >> store_mark_shift));
    }
  }
}

void eeprom_dma_begin(Machine& m) { eeprom_reset_bits(m); }
void eeprom_dma_end(Machine& m, u32 units) { eeprom_command(m, units); }

}  // namespace quillmere
