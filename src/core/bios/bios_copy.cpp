// Memory calls of the built-in BIOS: CpuSet, CpuFastSet and BitUnPack.
#include "core/bios/bios_internal.h"
#include "core/memory/bus.h"

namespace quillmere::bios {

// Takes source, destination and control word from r0-r2 and leaves those registers unchanged.
// Control bit 24 selects fill, and bit 26 selects words instead of halfwords unless fast already
// forces words.
void cpu_set(Machine& m, bool fast) {
  u32 src = m.cpu.r[0];
  u32 dst = m.cpu.r[1];
  const u32 control = m.cpu.r[2];
  // The BIOS protects itself: it never copies from its own area.
  if (src < 0x01000000) return;
  // Counts units, not bytes; a fast count of 9 is rounded up to 16 words below.
  u32 count = control & 0x1FFFFF;
  const bool fill = control & (1u << 24);
  const bool wide = fast || (control & (1u << 26));
  // CpuFastSet moves blocks of eight words.
  if (fast) count = (count + 7) & ~7u;
  const u32 unit = wide ? 4 : 2;
  src &= ~(unit - 1);
  dst &= ~(unit - 1);
  auto read_unit = [&](u32 a) { return wide ? read32(m, a) : read16(m, a); };
  auto write_unit = [&](u32 a, u32 v) { wide ? write32(m, a, v) : write16(m, a, v); };
  const u32 first = read_unit(src);
  if (count == 0) return;
  write_unit(dst, first);
  // Runs upwards and reads each unit after the previous write, so a copy whose destination is one
  // unit above its source repeats the first unit throughout.
  for (u32 k = 1; k < count; ++k) write_unit(dst + k * unit, fill ? first : read_unit(src + k * unit));
}

void bit_unpack(Machine& m) {
  const u32 src = m.cpu.r[0];
  u32 dst = m.cpu.r[1];
  const u32 info = m.cpu.r[2];
  const u32 length = read16(m, info);
  const u32 src_width = read8(m, info + 2);
  const u32 dst_width = read8(m, info + 3);
  const u32 offset = read32(m, info + 4);
  // A zero source width would keep the inner loop from advancing, and larger widths would break
  // the mask shifts.
  if (src_width < 1 || src_width > 8 || dst_width < 1 || dst_width > 32) return;
  const u32 add = offset & 0x7FFFFFFF;
  const bool offset_zeros = offset >> 31;
  const u32 src_mask = (1u << src_width) - 1;
  const u32 dst_mask = dst_width == 32 ? 0xFFFFFFFFu : (1u << dst_width) - 1;
  u32 word = 0;
  u32 bit = 0;
  for (u32 i = 0; i < length; ++i) {
    const u32 byte = read8(m, src + i);
    for (u32 s = 0; s + src_width <= 8; s += src_width) {
      u32 v = (byte >> s) & src_mask;
      // Zero fields stay zero unless bit 31 of the offset word is set. Widening 1 bit to 4 with an
      // offset of 1 turns byte 0x05 into 0x00000202.
      if (v != 0 || offset_zeros) v += add;
      word |= (v & dst_mask) << bit;
      bit += dst_width;
      if (bit + dst_width > 32) {
        write32(m, dst, word);
        dst += 4;
        word = 0;
        bit = 0;
      }
    }
  }
}

}  // namespace quillmere::bios
