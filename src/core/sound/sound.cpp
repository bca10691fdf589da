// The sound unit's register side: what each write to 0x060-0x0A7 does to the channels and FIFOs,
// the timer-driven FIFO playback, SOUNDCNT_X's status bits, reset and draining the output.
#include "core/sound/sound.h"

#include <algorithm>
#include <cstring>

#include "core/sound/sound_internal.h"
#include "core/units.h"

namespace quillmere {

using namespace sound_reg;

namespace {

void clear_fifo(SoundFifo& f) { std::memset(&f, 0, sizeof f); }

// Channels 1 and 2 start only when their envelope could ever be audible: initial volume above 0 or
// an increasing envelope (any of bits 3-7 of the envelope byte).
void trigger_square(Machine& m, int ch) {
  SquareChannel& c = m.sound.square[ch];
  const u32 envelope = io_get16(m, ch == 0 ? sound1cnt_h : sound2cnt_l) >> 8;
  c.enabled = (envelope & 0xF8) != 0;
  c.volume = envelope >> 4;
  c.envelope_timer = 0;
  if (c.length == 0) c.length = 64;
  if (ch == 0) {
    c.sweep_timer = 0;
    c.sweep_period = (io_get16(m, sound1cnt_l) >> 4) & 7;
  }
}

void trigger_wave(Machine& m) {
  WaveChannel& c = m.sound.wave;
  c.enabled = (io_get16(m, sound3cnt_l) >> 7) & 1;
  c.phase = 0;
  if (c.length == 0) c.length = 256;
}

void trigger_noise(Machine& m) {
  NoiseChannel& c = m.sound.noise;
  const u32 envelope = io_get16(m, sound4cnt_l);
  c.enabled = (envelope & 0xF800) != 0;
  c.envelope_timer = 0;
  c.volume = envelope >> 12;
  c.lfsr = (io_get16(m, sound4cnt_h) & 8) ? 0x7F : 0x7FFF;
  if (c.length == 0) c.length = 64;
}

// Length/envelope registers: reload the length and cut the channel when its envelope is silent.
void write_envelope(u8& enabled, s32& length, u32 v) {
  length = 64 - static_cast<s32>(v & 0x3F);
  if ((v & 0xF800) == 0) enabled = 0;
}

// Frequency/control registers: bit 14 is the length enable, bit 15 the one-shot trigger, which is
// never stored.
bool write_control(Machine& m, u32 off, u8& length_enable, u32 v) {
  length_enable = (v >> 14) & 1;
  if (!(v & 0x8000)) return false;
  io_set16(m, off, v & 0x7FFF);
  return true;
}

}  // namespace

void sound_reset(Machine& m) {
  std::memset(&m.sound, 0, sizeof m.sound);
  m.sound.noise.lfsr = 0x7FFF;
  m.sample_start = 0;
  m.sample_count = 0;
  m.silent_samples = 0;  // dropped with the samples already made
}

void sound_write(Machine& m, u32 off, u32 v) {
  SoundState& s = m.sound;
  switch (off) {
    case sound1cnt_h: write_envelope(s.square[0].enabled, s.square[0].length, v); return;
    case sound2cnt_l: write_envelope(s.square[1].enabled, s.square[1].length, v); return;
    case sound4cnt_l: write_envelope(s.noise.enabled, s.noise.length, v); return;
    case sound3cnt_l:
      if (!(v & 0x80)) s.wave.enabled = 0;
      return;
    case sound3cnt_h: s.wave.length = 256 - static_cast<s32>(v & 0xFF); return;
    case sound1cnt_x:
      if (write_control(m, off, s.square[0].length_enable, v)) trigger_square(m, 0);
      return;
    case sound2cnt_h:
      if (write_control(m, off, s.square[1].length_enable, v)) trigger_square(m, 1);
      return;
    case sound3cnt_x:
      if (write_control(m, off, s.wave.length_enable, v)) trigger_wave(m);
      return;
    case sound4cnt_h:
      if (write_control(m, off, s.noise.length_enable, v)) trigger_noise(m);
      return;
    case soundcnt_h:
      if (v & 0x0800) clear_fifo(s.fifo[0]);
      if (v & 0x8000) clear_fifo(s.fifo[1]);
      io_set16(m, off, v & 0x77FF);
      return;
    case soundcnt_x:
      if (!(v & 0x80)) {
        s.square[0].enabled = s.square[1].enabled = 0;
        s.wave.enabled = 0;
        s.noise.enabled = 0;
      }
      return;
    default: break;
  }
  if (off >= wave_ram && off < wave_ram + 16) {
    // The CPU reaches only the bank that is not playing.
    const u32 bank = (io_get16(m, sound3cnt_l) & 0x40) ? 0 : 16;
    s.wave_ram[bank + (off - wave_ram)] = static_cast<u8>(v);
    s.wave_ram[bank + (off - wave_ram) + 1] = static_cast<u8>(v >> 8);
  }
}

void fifo_write(Machine& m, int fifo, u8 value) {
  SoundFifo& f = m.sound.fifo[fifo];
  if (f.count >= 32) return;  // a full FIFO drops the byte
  f.ring[(f.read_pos + f.count) % 32] = static_cast<s8>(value);
  ++f.count;
}

void fifo_tick(Machine& m, int timer) {
  const u32 control = io_get16(m, soundcnt_h);
  for (int i = 0; i < 2; ++i) {
    const u32 timer_bit = i == 0 ? 10 : 14;
    if (((control >> timer_bit) & 1) != static_cast<u32>(timer)) continue;
    SoundFifo& f = m.sound.fifo[i];
    if (f.count > 0) {
      f.current = f.ring[f.read_pos];
      f.read_pos = (f.read_pos + 1) % 32;
      --f.count;
    }
    if (f.count <= 16) fifo_request(m, i);
  }
}

u32 sound_active_bits(const Machine& m) {
  const SoundState& s = m.sound;
  return (s.square[0].enabled ? 1u : 0u) | (s.square[1].enabled ? 2u : 0u) | (s.wave.enabled ? 4u : 0u) |
         (s.noise.enabled ? 8u : 0u);
}

u32 take_samples(Machine& m, std::vector<s16>& out) {
  sound_settle(m);
  const u32 n = m.sample_count;
  const u32 first = std::min(n, sample_buffer_capacity - m.sample_start);
  out.insert(out.end(), m.sample_buffer + m.sample_start, m.sample_buffer + m.sample_start + first);
  out.insert(out.end(), m.sample_buffer, m.sample_buffer + (n - first));
  m.sample_start = 0;
  m.sample_count = 0;
  return n / 2;
}

}  // namespace quillmere
