// A mode-7 floor as racing games draw it: display mode 1, BG2 an affine 128 x 128-tile map of a
// checkerboard with a road, its matrix and origin rewritten for every line by DMA 0 in HBlank timing
// from a table the main loop computes each frame for a camera that moves forward and turns. BG0, a
// text layer, is the sky above the horizon with a sun, and eight sprites stand on the floor.
#include "gba_regs.h"

#define VCOUNT REG16(0x04000006)
#define BG0CNT REG16(0x04000008)
#define BG2CNT REG16(0x0400000C)
#define DMA0SAD REG32(0x040000B0)
#define DMA0DAD REG32(0x040000B4)
#define DMA0CNT_L REG16(0x040000B8)
#define DMA0CNT_H REG16(0x040000BA)

typedef signed short s16;
typedef signed int s32;

#define horizon 40
#define lines 160

// One line's affine parameters in register order: PA, PB, PC, PD, X, Y.
struct AffineLine {
  s16 pa, pb, pc, pd;
  s32 x, y;
};
static struct AffineLine table[lines + 1];

// sin(2 pi i / 64) in 1.8 fixed point.
static const s16 sine64[64] = {0,    25,   50,   74,   98,   121,  142,  162,  181,  198,  213,  226,  237,
                               245,  251,  255,  256,  255,  251,  245,  237,  226,  213,  198,  181,  162,
                               142,  121,  98,   74,   50,   25,   0,    -25,  -50,  -74,  -98,  -121, -142,
                               -162, -181, -198, -213, -226, -237, -245, -251, -255, -256, -255, -251, -245,
                               -237, -226, -213, -198, -181, -162, -142, -121, -98,  -74,  -50,  -25};

static void fill_vram(void) {
  volatile u16* palette = (volatile u16*)0x05000000;
  for (u32 i = 0; i < 256; ++i) palette[i] = (u16)(i * 0x0421 + (i >> 3));
  palette[256 + 1] = 0x7FFF;  // sprites: white and red
  palette[256 + 2] = 0x001F;
  volatile u32* vram = (volatile u32*)0x06000000;
  // BG2: 8-bit tiles 0-3 at char block 0 (flat colours), map at screen block 8 (16 KiB in), 128 x 128.
  for (u32 t = 0; t < 4; ++t)
    for (u32 w = 0; w < 16; ++w) vram[t * 16 + w] = (t * 60 + 20) * 0x01010101u;
  volatile u8* map = (volatile u8*)0x06004000;
  for (u32 y = 0; y < 128; ++y)
    for (u32 x = 0; x < 128; x += 2) {
      u32 road = x >= 56 && x < 72 ? 2 : ((x ^ y) >> 2) & 1;
      *(volatile u16*)(map + y * 128 + x) = (u16)(road | (road << 8));
    }
  // BG0: 4-bit tiles at char block 2, map at screen block 31; tile 1 sky, tile 2 sun.
  volatile u32* sky_tiles = (volatile u32*)0x06008000;
  for (u32 w = 0; w < 8; ++w) sky_tiles[8 + w] = 0x88888888u, sky_tiles[16 + w] = 0xFFFFFFFFu;
  volatile u16* sky_map = (volatile u16*)0x0600F800;
  for (u32 i = 0; i < 32 * 32; ++i) sky_map[i] = (i / 32 < horizon / 8) ? ((i % 32 >= 24 && i % 32 < 27) ? 2 : 1) : 0;
  // Sprites: 16 x 16, 4-bit, tiles from 0 in the sprite area.
  volatile u32* obj_tiles = (volatile u32*)0x06010000;
  for (u32 w = 0; w < 32; ++w) obj_tiles[w] = (w & 1) ? 0x22222222u : 0x11111111u;
  volatile u16* oam = (volatile u16*)0x07000000;
  for (u32 n = 0; n < 128; ++n) oam[n * 4] = n < 8 ? (u16)(90 + (n % 2) * 30) : 0x0200;
  for (u32 n = 0; n < 8; ++n) oam[n * 4 + 1] = (u16)(0x4000 | (n * 28)), oam[n * 4 + 2] = 0;
}

// The floor seen from height 64 with heading `angle` (of 64) from (cx, cy) in 20.8 fixed point.
static void compute_table(u32 angle, s32 cx, s32 cy) {
  const s32 s = sine64[angle & 63], c = sine64[(angle + 16) & 63];
  for (u32 line = 0; line < lines; ++line) {
    struct AffineLine* l = &table[line];
    if (line < horizon) {
      l->pa = 256, l->pb = 0, l->pc = 0, l->pd = 256, l->x = 0, l->y = 0;
      continue;
    }
    const s32 lambda = (64 << 8) / (s32)(line - horizon + 1);  // distance scale of this line
    l->pa = (s16)((c * lambda) >> 8);
    l->pc = (s16)((s * lambda) >> 8);
    l->pb = 0, l->pd = 0;
    // The screen's centre column looks 120 focal pixels ahead, along (s, -c); the line runs along (c, s).
    l->x = cx + ((s * lambda * 120) >> 8) - 120 * l->pa;
    l->y = cy - ((c * lambda * 120) >> 8) - 120 * l->pc;
  }
  table[lines] = table[0];
}

u32 main(void) {
  fill_vram();
  BG0CNT = 0x1F08;                     // priority 0, char block 2, screen block 31
  BG2CNT = 0xE881;                     // priority 1, 8-bit, screen block 8, 1024 x 1024, wrapping
  DISPCNT = 0x1541;                    // mode 1, BG0, BG2, sprites, 1-D sprite tiles
  s32 cx = 512 << 16, cy = 512 << 16;  // the middle of the road, in 16.16
  for (u32 frame = 0;; ++frame) {
    while (VCOUNT != 160) {
    }
    const u32 angle = frame / 4;
    cx += sine64[angle & 63] * 64, cy -= sine64[(angle + 16) & 63] * 64;
    compute_table(angle, cx >> 8, cy >> 8);
    // Line 0's values now; HBlank DMA writes each next line's before that line is drawn.
    DMA0CNT_H = 0;
    volatile u32* affine = (volatile u32*)0x04000020;
    const u32* first = (const u32*)&table[0];
    for (u32 w = 0; w < 4; ++w) affine[w] = first[w];
    DMA0SAD = (u32)&table[1];
    DMA0DAD = 0x04000020;
    DMA0CNT_L = 4;
    DMA0CNT_H = 0xA660;  // enable, HBlank timing, 32-bit, repeat, source increments, destination reloads
    while (VCOUNT == 160) {
    }
  }
  return 0;
}
