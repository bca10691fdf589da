// The sound unit's records inside the Machine. Field widths follow the fixed snapshot blocks that
// store them (square 56 bytes, wave 20, wave RAM 32, noise 36, FIFO 44), so saving is a matter of
// writing each field at its offset; the reserved bytes of those blocks are not held here.
#pragma once

#include <cstdint>

namespace quillmere {

inline constexpr std::uint32_t sample_buffer_capacity = 32768;  // values: 16,384 stereo frames

// Channel 1 (with sweep) and channel 2.
struct SquareChannel {
  std::uint8_t enabled;
  std::uint32_t phase;  // 19 bits used: 8 duty steps of 0x10000
  std::int32_t length;
  std::uint8_t length_enable;
  std::uint32_t volume;  // envelope volume, 0-15
  std::uint32_t envelope_timer;
  std::uint32_t sweep_period;  // channel 1 only
  std::uint32_t sweep_timer;   // channel 1 only
};

// Channel 3; its wave RAM sits beside it in SoundState.
struct WaveChannel {
  std::uint8_t enabled;
  std::uint32_t phase;
  std::int32_t length;
  std::uint8_t length_enable;
};

// Channel 4.
struct NoiseChannel {
  std::uint8_t enabled;
  std::uint32_t lfsr;
  std::int32_t length;
  std::uint32_t volume;
  std::uint32_t envelope_timer;
  std::uint8_t length_enable;
  std::uint32_t cycles;  // CPU cycles not yet spent on register clocks
};

// One Direct Sound FIFO: a ring of 32 signed samples.
struct SoundFifo {
  std::int8_t ring[32];
  std::uint32_t read_pos;
  std::uint32_t count;
  std::int8_t current;  // the sample being played; an empty FIFO keeps it
};

struct SoundState {
  SquareChannel square[2];
  WaveChannel wave;
  std::uint8_t wave_ram[32];  // bank 0 = bytes 0-15, bank 1 = bytes 16-31
  NoiseChannel noise;
  SoundFifo fifo[2];                     // A, B
  std::uint32_t sample_cycles;           // 0-511
  std::uint32_t frame_sequencer_cycles;  // 0-32767
  std::uint32_t frame_sequencer_step;
};

}  // namespace quillmere
