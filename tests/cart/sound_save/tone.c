// A steady tone for checking the sound output by ear or with a meter: square channel 2 at
// frequency register 1792 (131072 / 256 = 512 Hz), 50% duty, envelope volume 15, on both sides at
// full master volume and ratio. Each side swings between +5760 and -5760 (15 x 8 x 48) around 0,
// 64 samples a period at 32,768 Hz. r12 = 1 once the tone runs.
#include "gba_regs.h"

u32 main(void) {
  SOUNDCNT_X = 0x80;            // master enable first: the other registers need the unit on
  SOUNDCNT_L = 0x2277;          // channel 2 right (bit 9) and left (bit 13), volumes 7
  SOUNDCNT_H = 0x0002;          // tone ratio 100%
  SOUND2CNT_L = 0xF080;         // volume 15, no envelope steps, duty 2 (50%)
  SOUND2CNT_H = 0x8000 | 1792;  // trigger, no length limit
  show(COLOUR_PASS);
  return 1;
}
