// Register offsets and helpers shared by the sound unit's files.
#pragma once

#include "core/machine.h"
#include "core/memory/io.h"

namespace quillmere::sound_reg {

inline constexpr u32 sound1cnt_l = 0x60;  // sweep
inline constexpr u32 sound1cnt_h = 0x62;  // duty, length, envelope
inline constexpr u32 sound1cnt_x = 0x64;  // frequency, trigger
inline constexpr u32 sound2cnt_l = 0x68;
inline constexpr u32 sound2cnt_h = 0x6C;
inline constexpr u32 sound3cnt_l = 0x70;  // wave mode, bank, enable
inline constexpr u32 sound3cnt_h = 0x72;  // length, volume
inline constexpr u32 sound3cnt_x = 0x74;
inline constexpr u32 sound4cnt_l = 0x78;
inline constexpr u32 sound4cnt_h = 0x7C;
inline constexpr u32 soundcnt_l = 0x80;
inline constexpr u32 soundcnt_h = 0x82;
inline constexpr u32 soundcnt_x = 0x84;
inline constexpr u32 soundbias = 0x88;
inline constexpr u32 wave_ram = 0x90;

}  // namespace quillmere::sound_reg
