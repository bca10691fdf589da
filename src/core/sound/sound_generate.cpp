// The sound unit's time side: the 512 Hz frame sequencer (length, sweep, envelopes) and one mixed
// stereo sample every 512 cycles. Integer arithmetic only; nothing here allocates.
#include <algorithm>

#include "core/sound/noise_register.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/units.h"

namespace quillmere {

using namespace sound_reg;

namespace {

constexpr u32 sequencer_period = 32768;      // cycles per frame sequencer step: 512 Hz
constexpr u32 duty_steps[4] = {1, 2, 4, 6};  // steps out of 8 with positive output

void clock_length(u8& enabled, s32& length, u8 length_enable) {
  if (!length_enable || length == 0) return;
  if (--length == 0) enabled = 0;
}

void clock_sweep(Machine& m) {
  SquareChannel& c = m.sound.square[0];
  const u32 sweep = io_get16(m, sound1cnt_l);
  const u32 time = (sweep >> 4) & 7;
  if (!c.enabled || time == 0) return;
  if (++c.sweep_timer < time) return;
  c.sweep_timer = 0;
  const u32 control = io_get16(m, sound1cnt_x);
  const u32 f = control & 0x7FF;
  const u32 shift = sweep & 7;
  const u32 d = f >> shift;
  const u32 next = (sweep & 8) ? f - d : f + d;
  // With shift 0 an increasing sweep still overflows (f + f), but the frequency is never rewritten.
  if (next >= 2048) {
    c.enabled = 0;
  } else if (shift != 0) {
    io_set16(m, sound1cnt_x, (control & 0xF800) | next);
  }
}

void clock_envelope(u32 envelope_byte, u32& volume, u32& timer) {
  const u32 step_time = envelope_byte & 7;
  if (step_time == 0) return;
  if (++timer < step_time) return;
  timer = 0;
  if (envelope_byte & 8) {
    if (volume < 15) ++volume;
  } else if (volume > 0) {
    --volume;
  }
}

void sequencer_step(Machine& m) {
  SoundState& s = m.sound;
  const u32 step = s.frame_sequencer_step++;
  if (step % 2 == 0) {
    for (SquareChannel& c : s.square) clock_length(c.enabled, c.length, c.length_enable);
    clock_length(s.wave.enabled, s.wave.length, s.wave.length_enable);
    clock_length(s.noise.enabled, s.noise.length, s.noise.length_enable);
  }
  if (step % 8 == 2 || step % 8 == 6) clock_sweep(m);
  if (step % 8 == 7) {
    clock_envelope(io_get16(m, sound1cnt_h) >> 8, s.square[0].volume, s.square[0].envelope_timer);
    clock_envelope(io_get16(m, sound2cnt_l) >> 8, s.square[1].volume, s.square[1].envelope_timer);
    clock_envelope(io_get16(m, sound4cnt_l) >> 8, s.noise.volume, s.noise.envelope_timer);
  }
}

u32 square_step(u32 frequency_reg) { return 0x200000 / (2048 - (frequency_reg & 0x7FF)); }

s32 square_output(SquareChannel& c, u32 frequency_reg, u32 duty_reg) {
  c.phase = (c.phase + square_step(frequency_reg)) % 0x80000;
  if (!c.enabled) return 0;
  const s32 v = static_cast<s32>(c.volume);
  return (c.phase >> 16) < duty_steps[(duty_reg >> 6) & 3] ? v : -v;
}

u32 wave_step(const Machine& m) { return 0x400000 / (2048 - (io_get16(m, sound3cnt_x) & 0x7FF)); }

u32 wave_wrap(u32 mode) { return (mode & 0x20) ? 0x400000 : 0x200000; }

s32 wave_output(Machine& m) {
  WaveChannel& c = m.sound.wave;
  const u32 mode = io_get16(m, sound3cnt_l);
  const bool long_wave = (mode >> 5) & 1;  // 64 samples over both banks
  const u32 bank = (mode >> 6) & 1;
  c.phase = (c.phase + wave_step(m)) % wave_wrap(mode);
  if (!c.enabled) return 0;
  u32 i = c.phase >> 16;
  u32 byte;
  if (long_wave) {
    if (bank) i = (i - 32) & 63;
    byte = m.sound.wave_ram[i >> 1];
  } else {
    byte = m.sound.wave_ram[(i >> 1) + 16 * bank];
  }
  const u32 n = (i & 1) ? byte & 15 : byte >> 4;
  const s32 v = 2 * static_cast<s32>(n) - 15;
  const u32 volume = io_get16(m, sound3cnt_h);
  if (volume & 0x8000) return v * 3 / 4;
  switch ((volume >> 13) & 3) {
    case 0: return 0;
    case 1: return v;
    case 2: return v / 2;
    default: return v / 4;
  }
}

u32 noise_period(u32 control) {
  const u32 divisor = control & 7;
  return (divisor == 0 ? 16u : 32u * divisor) << (((control >> 4) & 15) + 1);
}

s32 noise_output(Machine& m) {
  NoiseChannel& c = m.sound.noise;
  const u32 control = io_get16(m, sound4cnt_h);
  const u32 period = noise_period(control);
  const bool short_mode = (control >> 3) & 1;
  c.cycles += cycles_per_sample;
  // At most 512 clocks a sample; a backlog beyond that is dropped.
  const u32 clocks = std::min(c.cycles / period, 512u);
  c.cycles = clocks == 512 ? 0 : c.cycles - clocks * period;
  clock_noise_register(c.lfsr, clocks, short_mode);
  if (!c.enabled) return 0;
  const s32 v = static_cast<s32>(c.volume);
  return (c.lfsr & 1) ? -v : v;
}

s16 to_sample(u32 bias, s32 side) {
  const s32 value = std::clamp(static_cast<s32>(bias) + side, 0, 1023);
  return static_cast<s16>(std::clamp((value - 512) * 48, -32768, 32767));
}

void push_frame(Machine& m, s16 left, s16 right) {
  // A buffer nobody drains keeps the newest half second: the oldest frame makes room.
  if (m.sample_count > sample_buffer_capacity - 1) {
    m.sample_start = (m.sample_start + 2) % sample_buffer_capacity;
    m.sample_count -= 2;
  }
  const u32 end = (m.sample_start + m.sample_count) % sample_buffer_capacity;
  m.sample_buffer[end] = left;
  m.sample_buffer[end + 1] = right;  // the capacity is even, so a frame never straddles the end
  m.sample_count += 2;
}

void generate_sample(Machine& m) {
  SoundState& s = m.sound;
  s32 tone[4];
  tone[0] = square_output(s.square[0], io_get16(m, sound1cnt_x), io_get16(m, sound1cnt_h));
  tone[1] = square_output(s.square[1], io_get16(m, sound2cnt_h), io_get16(m, sound2cnt_l));
  tone[2] = wave_output(m);
  tone[3] = noise_output(m);

  s32 left = 0;
  s32 right = 0;
  if (io_get16(m, soundcnt_x) & 0x80) {
    const u32 mix = io_get16(m, soundcnt_l);
    const u32 direct = io_get16(m, soundcnt_h);
    s32 right_sum = 0;
    s32 left_sum = 0;
    for (u32 ch = 0; ch < 4; ++ch) {
      if (mix & (0x100u << ch)) right_sum += tone[ch];
      if (mix & (0x1000u << ch)) left_sum += tone[ch];
    }
    const u32 ratio = std::min(direct & 3, 2u);
    right = (static_cast<s32>(mix & 7) + 1) * right_sum >> (2 - ratio);
    left = (static_cast<s32>((mix >> 4) & 7) + 1) * left_sum >> (2 - ratio);
    const s32 a = s.fifo[0].current * ((direct & 4) ? 4 : 2);
    const s32 b = s.fifo[1].current * ((direct & 8) ? 4 : 2);
    if (direct & 0x0100) right += a;
    if (direct & 0x0200) left += a;
    if (direct & 0x1000) right += b;
    if (direct & 0x2000) left += b;
  }
  const u32 bias = io_get16(m, soundbias) & 0x3FE;
  push_frame(m, to_sample(bias, left), to_sample(bias, right));
}

// n samples with the master enable off: each is the bias level alone, and the channels move on as
// generate_sample moves them. Nothing a sample reads changed while they were owed (sound_settle runs
// before it could), so the phases take n steps at once. The noise register is clocked by one sample first, which drops
// any backlog of more than 512 clocks; after it fewer than 512 fall in a sample, so the clocks of the rest add up.
void generate_silent_samples(Machine& m, u32 n) {
  SoundState& s = m.sound;
  s.square[0].phase = static_cast<u32>((s.square[0].phase + u64{n} * square_step(io_get16(m, sound1cnt_x))) % 0x80000);
  s.square[1].phase = static_cast<u32>((s.square[1].phase + u64{n} * square_step(io_get16(m, sound2cnt_h))) % 0x80000);
  s.wave.phase = static_cast<u32>((s.wave.phase + u64{n} * wave_step(m)) % wave_wrap(io_get16(m, sound3cnt_l)));
  noise_output(m);
  const u32 control = io_get16(m, sound4cnt_h);
  const u64 total = s.noise.cycles + u64{n - 1} * cycles_per_sample;
  const u32 period = noise_period(control);
  s.noise.cycles = static_cast<u32>(total % period);
  u64 clocks = total / period;
  const bool short_mode = (control >> 3) & 1;
  while (clocks > 0) {
    const u32 k = static_cast<u32>(std::min<u64>(clocks, 0x10000000));
    clock_noise_register(s.noise.lfsr, k, short_mode);
    clocks -= k;
  }
  const s16 level = to_sample(io_get16(m, soundbias) & 0x3FE, 0);
  for (u32 i = 0; i < n; ++i) push_frame(m, level, level);
}

}  // namespace

void sound_advance(Machine& m, u32 cycles) {
  SoundState& s = m.sound;
  s.frame_sequencer_cycles += cycles;
  while (s.frame_sequencer_cycles >= sequencer_period) {
    s.frame_sequencer_cycles -= sequencer_period;
    sound_settle(m);  // a sweep step changes a frequency
    sequencer_step(m);
  }
  s.sample_cycles += cycles;
  if (s.sample_cycles < cycles_per_sample) return;
  // With the master enable off a sample is the bias level whatever the channels do: they are owed
  // and made in one go when something they depend on changes or the frame ends.
  if (!(io_get16(m, soundcnt_x) & 0x80)) {
    const u32 n = s.sample_cycles / cycles_per_sample;
    s.sample_cycles -= n * cycles_per_sample;
    m.silent_samples += n;
    return;
  }
  while (s.sample_cycles >= cycles_per_sample) {
    s.sample_cycles -= cycles_per_sample;
    generate_sample(m);
  }
}

void sound_settle(Machine& m) {
  if (m.silent_samples == 0) return;
  generate_silent_samples(m, m.silent_samples);
  m.silent_samples = 0;
}

u32 cycles_to_next_sample(const Machine& m) { return cycles_per_sample - m.sound.sample_cycles; }

u32 cycles_to_sequencer_step(const Machine& m) { return sequencer_period - m.sound.frame_sequencer_cycles; }

}  // namespace quillmere
