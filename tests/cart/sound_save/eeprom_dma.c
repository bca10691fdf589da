// Writes and reads EEPROM blocks by DMA, the way commercial games do: each command is one DMA 3
// transfer of 16-bit units, one bit per unit, into the EEPROM window; a read is a request followed
// by a 68-unit DMA out of the window (4 dummy bits, then 64 data bits).
//
// Run it twice on the same battery file, across a reset or a new machine:
//   first run:  no signature yet; writes the blocks, reads them back; r12 = 1, green screen.
//   second run: finds the signature and the blocks intact; r12 = 2, green screen.
// Any other r12 (red screen) is a failure: 0x10 + block for a read-back mismatch in the first run,
// 0x20 + block for a block damaged between runs, 0x30 when the chip never reported ready.
#include "gba_regs.h"

// The tag by which the cartridge declares its EEPROM.
__attribute__((used)) static const char save_type[] = "EEPROM_V124";

#define EEPROM ((volatile u16*)0x0D000000)

enum { block_count = 5 };
// Spread over the 64-kbit chip, including its last block, so 14-bit addressing is exercised.
static const u32 blocks[block_count] = {0, 1, 77, 512, 1023};
static const u8 signature[8] = {'Q', 'M', 'S', 'A', 'V', 'E', '0', '1'};

static u16 bits[81];

static void dma3_halfwords(const volatile void* src, volatile void* dst, u32 count) {
  DMA3SAD = (u32)src;
  DMA3DAD = (u32)dst;
  DMA3CNT_L = (u16)count;
  DMA3CNT_H = 0x8000;  // enable, immediate, 16-bit, both addresses increment
  while (DMA3CNT_H & 0x8000) {
  }
}

static u32 put_address(u32 pos, u32 block) {
  for (int i = 13; i >= 0; --i) bits[pos++] = (block >> i) & 1;
  return pos;
}

// A write takes the chip a while; it answers 1 when ready.
static int wait_ready(void) {
  for (u32 tries = 0; tries < 100000; ++tries) {
    if (EEPROM[0] & 1) return 1;
  }
  return 0;
}

static int write_block(u32 block, const u8* data) {
  u32 pos = 0;
  bits[pos++] = 1;
  bits[pos++] = 0;
  pos = put_address(pos, block);
  for (u32 i = 0; i < 64; ++i) bits[pos++] = (data[i / 8] >> (7 - i % 8)) & 1;
  bits[pos++] = 0;
  dma3_halfwords(bits, EEPROM, pos);
  return wait_ready();
}

static void read_block(u32 block, u8* data) {
  static u16 answer[68];
  u32 pos = 0;
  bits[pos++] = 1;
  bits[pos++] = 1;
  pos = put_address(pos, block);
  bits[pos++] = 0;
  dma3_halfwords(bits, EEPROM, pos);
  dma3_halfwords(EEPROM, answer, 68);
  for (u32 i = 0; i < 8; ++i) {
    u32 byte = 0;
    for (u32 b = 0; b < 8; ++b) byte = (byte << 1) | (answer[4 + i * 8 + b] & 1);
    data[i] = (u8)byte;
  }
}

// Block contents: the signature for the first block, a pattern that names the block for the rest.
static void expected(u32 n, u8* data) {
  for (u32 i = 0; i < 8; ++i) data[i] = n == 0 ? signature[i] : (u8)(blocks[n] * 7 + i * 31 + 0xA5);
}

static int same(const u8* a, const u8* b) {
  for (u32 i = 0; i < 8; ++i)
    if (a[i] != b[i]) return 0;
  return 1;
}

static u32 run(void) {
  u8 want[8];
  u8 got[8];
  expected(0, want);
  read_block(blocks[0], got);
  if (same(got, want)) {
    for (u32 n = 1; n < block_count; ++n) {
      expected(n, want);
      read_block(blocks[n], got);
      if (!same(got, want)) return 0x20 + n;
    }
    return 2;
  }
  // Signature last, so an interrupted first run is not mistaken for a complete one.
  for (u32 n = block_count; n-- > 0;) {
    expected(n, want);
    if (!write_block(blocks[n], want)) return 0x30;
  }
  for (u32 n = 0; n < block_count; ++n) {
    expected(n, want);
    read_block(blocks[n], got);
    if (!same(got, want)) return 0x10 + n;
  }
  return 1;
}

u32 main(void) {
  const u32 result = run();
  show(result == 1 || result == 2 ? COLOUR_PASS : COLOUR_FAIL);
  return result;
}
