// A Direct Sound stream as games play music: FIFO A fed by DMA 1 in FIFO timing, one sample taken
// on each timer 0 overflow (every 512 cycles: 32,768 Hz). The stream is a sine of 32 samples a
// period (1024 Hz) with amplitude 100, played at 100% on both sides: each side peaks at
// 100 x 4 x 48 = 19,200. r12 = 1 once the stream runs.
#include "gba_regs.h"

static const s8 sine[32] = {0, 20,  38,  56,  71,  83,  92,  98,  100,  98,  92,  83,  71,  56,  38,  20,
                            0, -20, -38, -56, -71, -83, -92, -98, -100, -98, -92, -83, -71, -56, -38, -20};

u32 main(void) {
  // All of EWRAM holds whole periods, and DMA source addresses run on into its mirrors, so the
  // stream loops seamlessly without the CPU touching it again.
  volatile u32* ewram = (volatile u32*)0x02000000;
  u32 words[8];
  for (u32 w = 0; w < 8; ++w)
    words[w] = (u8)sine[4 * w] | (u8)sine[4 * w + 1] << 8 | (u8)sine[4 * w + 2] << 16 | (u32)(u8)sine[4 * w + 3] << 24;
  for (u32 i = 0; i < 0x40000 / 4; ++i) ewram[i] = words[i & 7];

  SOUNDCNT_X = 0x80;
  SOUNDCNT_H = 0x0B06;  // FIFO A at 100%, right and left, timer 0, FIFO reset
  DMA1SAD = 0x02000000;
  DMA1DAD = 0x040000A0;
  DMA1CNT_L = 4;
  DMA1CNT_H = 0xB640;  // enable, FIFO timing, 32-bit, repeat, fixed destination
  TM0CNT_L = 0xFE00;   // 512 cycles to each overflow
  TM0CNT_H = 0x0080;   // enable, prescaler 1
  show(COLOUR_PASS);
  return 1;
}
