// Decompression and unfilter calls of the built-in BIOS. Each decodes the whole output into the
// machine's scratch buffer first and stores it afterwards, so a source that overlaps its destination
// reads the original bytes. Every read goes through the bus, and decoding stops at the size in the
// header, so damaged data can only produce wrong bytes, never a stray access or an endless loop.
#include "core/bios/bios_internal.h"
#include "core/memory/bus.h"

namespace quillmere::bios {

namespace {

// The header's size field (bits 8-31) with the output buffer cleared to it, rounded up to whole words.
u32 begin_output(Machine& m, u32 src) {
  const u32 size = read32(m, src) >> 8;
  m.bios_buffer.assign((static_cast<size_t>(size) + 3) & ~size_t{3}, 0);
  return size;
}

// WRAM variants store byte by byte; VRAM takes halfwords, so its variants pair the bytes up.
void store(Machine& m, u32 dst, u32 size, bool vram) {
  const u8* out = m.bios_buffer.data();
  if (vram) {
    for (u32 i = 0; i < size; i += 2) write16(m, dst + i, out[i] | (i + 1 < size ? out[i + 1] << 8 : 0));
  } else {
    for (u32 i = 0; i < size; ++i) write8(m, dst + i, out[i]);
  }
}

}  // namespace

void lz77(Machine& m, bool vram) {
  u32 src = m.cpu.r[0];
  const u32 size = begin_output(m, src);
  u8* out = m.bios_buffer.data();
  src += 4;
  u32 n = 0;
  while (n < size) {
    u32 flags = read8(m, src++);
    for (int item = 0; item < 8 && n < size; ++item, flags <<= 1) {
      if (!(flags & 0x80)) {
        out[n++] = static_cast<u8>(read8(m, src++));
        continue;
      }
      const u32 b1 = read8(m, src++);
      const u32 b2 = read8(m, src++);
      const u32 length = (b1 >> 4) + 3;
      const u32 distance = ((b1 & 0x0F) << 8 | b2) + 1;
      for (u32 j = 0; j < length && n < size; ++j, ++n) out[n] = n >= distance ? out[n - distance] : 0;
    }
  }
  store(m, m.cpu.r[1], size, vram);
}

void run_length(Machine& m, bool vram) {
  u32 src = m.cpu.r[0];
  const u32 size = begin_output(m, src);
  u8* out = m.bios_buffer.data();
  src += 4;
  u32 n = 0;
  while (n < size) {
    const u32 flag = read8(m, src++);
    if (flag & 0x80) {
      const u8 value = static_cast<u8>(read8(m, src++));
      for (u32 j = 0; j < (flag & 0x7F) + 3 && n < size; ++j) out[n++] = value;
    } else {
      for (u32 j = 0; j < (flag & 0x7F) + 1 && n < size; ++j) out[n++] = static_cast<u8>(read8(m, src++));
    }
  }
  store(m, m.cpu.r[1], size, vram);
}

void huffman(Machine& m) {
  const u32 src = m.cpu.r[0];
  const u32 width = (read32(m, src) & 15) == 4 ? 4 : 8;
  const u32 size = begin_output(m, src);
  u8* out = m.bios_buffer.data();
  const u32 root = src + 5;
  const u32 tree_end = src + 4 + (read8(m, src + 4) + 1) * 2;
  const u32 root_node = read8(m, root);
  u32 stream = tree_end;
  u32 word = 0;
  u32 bits_left = 0;
  u32 node_addr = root;
  u32 node = root_node;
  const u64 out_bits = static_cast<u64>(size) * 8;
  u64 written = 0;
  // An optimal code averages at most 8 bits a byte; a walk that needs far more is damaged data.
  u64 budget = static_cast<u64>(size) * 16 + 64;
  while (written < out_bits && budget-- > 0) {
    if (bits_left == 0) {
      word = read32(m, stream);
      stream += 4;
      bits_left = 32;
    }
    const u32 bit = word >> 31;
    word <<= 1;
    --bits_left;
    const u32 child_addr = (node_addr & ~1u) + (node & 0x3F) * 2 + 2 + bit;
    const u32 child = read8(m, child_addr);
    if (node & (bit ? 0x40 : 0x80)) {
      out[written / 8] = static_cast<u8>(out[written / 8] | ((child & ((1u << width) - 1)) << (written % 8)));
      written += width;
      node_addr = root;
      node = root_node;
    } else {
      // Inner nodes always lie inside the tree table; leaving it means the tree is damaged.
      if (child_addr >= tree_end) break;
      node_addr = child_addr;
      node = child;
    }
  }
  const u32 dst = m.cpu.r[1];
  for (u32 i = 0; i < size; i += 4) {
    write32(m, dst + i, out[i] | out[i + 1] << 8 | out[i + 2] << 16 | static_cast<u32>(out[i + 3]) << 24);
  }
}

void diff8(Machine& m, bool vram) {
  const u32 src = m.cpu.r[0];
  const u32 size = begin_output(m, src);
  u8* out = m.bios_buffer.data();
  u8 sum = 0;
  for (u32 i = 0; i < size; ++i) out[i] = sum = static_cast<u8>(sum + read8(m, src + 4 + i));
  store(m, m.cpu.r[1], size, vram);
}

void diff16(Machine& m) {
  const u32 src = m.cpu.r[0];
  const u32 size = begin_output(m, src);
  const u32 dst = m.cpu.r[1];
  u8* out = m.bios_buffer.data();
  u16 sum = 0;
  for (u32 i = 0; i < size; i += 2) {
    sum = static_cast<u16>(sum + read16(m, src + 4 + i));
    out[i] = static_cast<u8>(sum);
    out[i + 1] = static_cast<u8>(sum >> 8);
  }
  for (u32 i = 0; i < size; i += 2) write16(m, dst + i, out[i] | out[i + 1] << 8);
}

}  // namespace quillmere::bios
