/* Sound: a two-voice tune mixed in software from a computed wave table and streamed to Direct Sound
   FIFO A by DMA 1 on timer 0, plus short effects on the tone channels. */
#include "standin.h"

/* 924 cycles per sample gives exactly 304 samples per 280,896-cycle frame (about 18,157 Hz), so
   each VBlank the DMA has used one half of the double buffer. */
#define CYCLES_PER_SAMPLE 924
#define SAMPLES_PER_FRAME 304
#define FRAMES_PER_STEP 9

/* Two halves plus slack for the bytes the FIFO DMA reads ahead before it is pointed back. */
static s8 mix_buffer[2 * SAMPLES_PER_FRAME + 32] __attribute__((aligned(4)));
static volatile u32 playing_half;
static s8 wave[256];

/* Phase steps per sample for the 12 notes of octave 3 (frequency in hundredths of a hertz), a full
   turn of the phase being 2^32: step = f x 2^32 x 924 / 2^24. */
#define STEP(hz100) ((u32)((hz100) * (unsigned long long)CYCLES_PER_SAMPLE * 256 / 100))
static const u32 octave3_steps[12] = {STEP(13081), STEP(13859), STEP(14683), STEP(15556), STEP(16481), STEP(17461),
                                      STEP(18500), STEP(19600), STEP(20765), STEP(22000), STEP(23308), STEP(24694)};

/* Notes: 0 rests, else 1 + semitones above C3. */
#define N(octave, semitone) ((octave - 3) * 12 + (semitone) + 1)
enum { C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11 };
static const u8 melody[32] = {
    N(4, A), N(5, C), N(5, E), N(5, D), N(5, C), N(4, A), N(4, G), N(4, A), N(4, E), N(4, G), N(4, A),
    N(5, C), N(4, B), N(4, G), N(4, E), 0,       N(4, F), N(4, A), N(5, C), N(5, E), N(5, D), N(5, C),
    N(4, A), N(4, G), N(4, A), N(5, E), N(5, D), N(5, C), N(4, A), 0,       N(4, A), 0,
};
static const u8 bass[8] = {N(3, A), N(3, A), N(3, E), N(3, E), N(3, F), N(3, G), N(3, A), N(3, E)};

typedef struct {
  u32 phase, step;
  s32 volume; /* 0-32 */
} Voice;
static Voice lead, low;
static u32 step_index, step_frames;

static u32 note_step(u8 note) {
  u32 n = (u32)(note - 1);
  u32 octave = 0;
  while (n >= 12) {
    n -= 12;
    ++octave;
  }
  return octave3_steps[n] << octave;
}

/* One period of a soft tone: a parabolic sine with a quarter of its octave mixed in. */
static void make_wave(void) {
  for (u32 i = 0; i < 256; ++i) {
    u32 x = i & 127, y = (2 * i) & 127;
    s32 v = (s32)(x * (128 - x)) >> 5, h = (s32)(y * (128 - y)) >> 5;
    if (v > 127) v = 127;
    if (h > 127) h = 127;
    if (i >= 128) v = -v;
    if (((2 * i) & 255) >= 128) h = -h;
    wave[i] = (s8)((3 * v + h) / 4);
  }
}

void sound_init(void) {
  make_wave();
  REG_SOUNDCNT_X = 0x0080; /* master enable first: the other registers need it */
  REG_SOUNDCNT_L = 0xFF77; /* tone channels 1-4 on both sides, full volume */
  REG_SOUNDCNT_H = 0x0B06; /* tones at 100%, FIFO A at 100% on both sides, timer 0, FIFO A emptied */
  REG_DMACNT_H(1) = 0;
  REG_DMASAD(1) = (u32)mix_buffer;
  REG_DMADAD(1) = FIFO_A_ADDR;
  REG_DMACNT_L(1) = 4;
  REG_DMACNT_H(1) = DMA_ENABLE | DMA_START_SPECIAL | DMA_32BIT | DMA_REPEAT | DMA_DEST_FIXED;
  playing_half = 0;
  REG_TMCNT_L(0) = (u16)(65536 - CYCLES_PER_SAMPLE);
  REG_TMCNT_H(0) = TIMER_ENABLE;
}

/* At VBlank the DMA has just finished a half: after the second, send it back to the first. */
void sound_vblank(void) {
  if (playing_half == 1) {
    REG_DMACNT_H(1) = 0;
    REG_DMASAD(1) = (u32)mix_buffer;
    REG_DMACNT_H(1) = DMA_ENABLE | DMA_START_SPECIAL | DMA_32BIT | DMA_REPEAT | DMA_DEST_FIXED;
    playing_half = 0;
  } else {
    playing_half = 1;
  }
}

static void next_step(void) {
  u8 note = melody[step_index & 31];
  if (note) {
    lead.step = note_step(note);
    lead.volume = 24;
  }
  if ((step_index & 3) == 0) {
    low.step = note_step(bass[(step_index >> 2) & 7]);
    low.volume = 28;
  }
  ++step_index;
}

/* Fills the half the DMA is not reading with the next frame of music. */
void sound_mix_frame(void) {
  if (step_frames == 0) next_step();
  if (++step_frames == FRAMES_PER_STEP) step_frames = 0;
  s8* out = mix_buffer + (playing_half ? 0 : SAMPLES_PER_FRAME);
  for (u32 i = 0; i < SAMPLES_PER_FRAME; ++i) {
    s32 v = (wave[lead.phase >> 24] * lead.volume + wave[low.phase >> 24] * low.volume) >> 6;
    lead.phase += lead.step;
    low.phase += low.step;
    out[i] = (s8)(v > 127 ? 127 : v < -128 ? -128 : v);
  }
  /* notes fade over their step */
  if (lead.volume > 2) lead.volume -= 2;
  if ((step_frames & 1) && low.volume > 8) --low.volume;
}

/* ---- effects on the tone channels ------------------------------------------------------------ */

void sfx_pickup(void) {
  REG_SOUND1CNT_L = 0x0023; /* sweep up: time 2, shift 3 */
  REG_SOUND1CNT_H = 0xC280; /* volume 12 fading, 50% duty */
  REG_SOUND1CNT_X = 0x8000 | 1850;
}

void sfx_hit(int large) {
  REG_SOUND2CNT_L = large ? 0xF3C0 : 0xF1C0; /* volume 15 fading slowly or quickly, 75% duty */
  REG_SOUND2CNT_H = (u16)(0x8000 | (large ? 1200 : 1500));
}

void sfx_knockout(void) {
  REG_SOUND4CNT_L = 0xF500; /* noise at volume 15, long fade */
  REG_SOUND4CNT_H = 0x8053;
}

void sfx_chime(void) {
  REG_SOUND1CNT_L = 0x0008; /* no sweep */
  REG_SOUND1CNT_H = 0xA480;
  REG_SOUND1CNT_X = 0x8000 | 1923;
}
