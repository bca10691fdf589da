/* Progress saved in the cartridge's 64-kilobit serial EEPROM (1024 blocks of 8 bytes), driven the way
   commercial games drive it: DMA 3 sends one bit per halfword. A read is a 17-bit request (1, 1, a
   14-bit block address, 0) followed by 68 reads (4 ignored bits, then 64 data bits); a write is 81
   bits (1, 0, the address, 64 data bits, 0), after which the chip answers 1 in bit 0 once it is done. */
#include "standin.h"

#define EEPROM ((volatile u16*)0x0DFFFF00)
#define ADDRESS_BITS 14
#define SAVE_BLOCKS (sizeof(SaveData) / 8)
#define READY_POLLS 100000 /* well over the chip's 10 ms at the fastest loop */

_Static_assert(sizeof(SaveData) % 8 == 0, "the save fills whole EEPROM blocks");

/* The supported game's save data begins with these eight bytes; importers check for them. */
static const u8 save_magic[8] = {0, 0, 'N', 'R', 'H', 'C', 'M', 'E'};

/* Copies of the 48-byte save record compile to memcpy calls, and there is no C library. The loop must
   not be turned back into a memcpy call. */
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void* memcpy(void* dst, const void* src, unsigned int n) {
  u8* d = (u8*)dst;
  const u8* s = (const u8*)src;
  while (n--) *d++ = *s++;
  return dst;
}

static int has_magic(const SaveData* d) {
  for (u32 i = 0; i < 8; ++i)
    if (d->magic[i] != save_magic[i]) return 0;
  return 1;
}

/* The EEPROM tag tells loaders which save chip the cartridge carries. */
__attribute__((used, aligned(4))) const char save_type_tag[] = "EEPROM_V124";

static void dma3_halfwords(const volatile void* src, volatile void* dst, u32 count) {
  REG_DMASAD(3) = (u32)src;
  REG_DMADAD(3) = (u32)dst;
  REG_DMACNT_L(3) = (u16)count;
  REG_DMACNT_H(3) = DMA_ENABLE; /* immediate, 16-bit, both addresses counting up */
  while (REG_DMACNT_H(3) & DMA_ENABLE) {
  }
}

static u32 put_address(u16* bits, u32 block) {
  for (u32 i = 0; i < ADDRESS_BITS; ++i) bits[2 + i] = (u16)((block >> (ADDRESS_BITS - 1 - i)) & 1);
  return 2 + ADDRESS_BITS;
}

static void read_block(u32 block, u8* out) {
  u16 bits[68];
  bits[0] = 1;
  bits[1] = 1;
  bits[put_address(bits, block)] = 0;
  u16 ime = REG_IME;
  REG_IME = 0; /* nothing may come between the request and its answer */
  dma3_halfwords(bits, EEPROM, 2 + ADDRESS_BITS + 1);
  dma3_halfwords(EEPROM, bits, 68);
  REG_IME = ime;
  for (u32 b = 0; b < 8; ++b) {
    u32 v = 0;
    for (u32 i = 0; i < 8; ++i) v = (v << 1) | (bits[4 + 8 * b + i] & 1);
    out[b] = (u8)v;
  }
}

static int write_block(u32 block, const u8* in) {
  u16 bits[81];
  bits[0] = 1;
  bits[1] = 0;
  u32 n = put_address(bits, block);
  for (u32 b = 0; b < 8; ++b)
    for (u32 i = 0; i < 8; ++i) bits[n++] = (u16)((in[b] >> (7 - i)) & 1);
  bits[n] = 0;
  u16 ime = REG_IME;
  REG_IME = 0;
  dma3_halfwords(bits, EEPROM, 81);
  int ready = 0;
  for (u32 i = 0; i < READY_POLLS && !ready; ++i) ready = EEPROM[0] & 1;
  REG_IME = ime;
  return ready;
}

static u16 checksum(const SaveData* d) {
  const u16* h = (const u16*)d;
  u32 sum = 0x5A5A;
  for (u32 i = 0; i < sizeof(SaveData) / 2 - 1; ++i) sum = (sum * 31 + h[i]) & 0xFFFF;
  return (u16)sum;
}

int save_write(const SaveData* data) {
  SaveData copy = *data;
  for (u32 i = 0; i < 8; ++i) copy.magic[i] = save_magic[i];
  copy.checksum = checksum(&copy);
  const u8* bytes = (const u8*)&copy;
  for (u32 b = 0; b < SAVE_BLOCKS; ++b)
    if (!write_block(b, bytes + 8 * b)) return 0;
  return 1;
}

/* A blank chip reads all ones; anything without our magic and checksum is no save. */
int save_read(SaveData* data) {
  u8* bytes = (u8*)data;
  for (u32 b = 0; b < SAVE_BLOCKS; ++b) read_block(b, bytes + 8 * b);
  return has_magic(data) && data->checksum == checksum(data);
}
