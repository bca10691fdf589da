// The I/O register space: the read table and the 16-bit write dispatcher, plus the byte
// and word write rules that route into it.
#pragma once

#include "core/machine.h"

namespace quillmere {

// I/O register offsets used across the core.
namespace reg {
inline constexpr u32 dispcnt = 0x000;
inline constexpr u32 dispstat = 0x004;
inline constexpr u32 vcount = 0x006;
inline constexpr u32 bg2pa = 0x020;
inline constexpr u32 bg2pd = 0x026;
inline constexpr u32 bg3pa = 0x030;
inline constexpr u32 bg3pd = 0x036;
inline constexpr u32 soundcnt_x = 0x084;
inline constexpr u32 soundbias = 0x088;
inline constexpr u32 keyinput = 0x130;
inline constexpr u32 keycnt = 0x132;
inline constexpr u32 ie = 0x200;
inline constexpr u32 if_ = 0x202;
inline constexpr u32 waitcnt = 0x204;
inline constexpr u32 ime = 0x208;
inline constexpr u32 postflg = 0x300;
inline constexpr u32 haltcnt = 0x301;
}  // namespace reg

// Raw access to the stored register bytes (no side effects, no cycles).
inline u16 io_get16(const Machine& m, u32 off) { return static_cast<u16>(m.io[off] | (m.io[off + 1] << 8)); }
inline void io_set16(Machine& m, u32 off, u32 v) {
  m.io[off] = static_cast<u8>(v);
  m.io[off + 1] = static_cast<u8>(v >> 8);
}

// Value a 16-bit read of the even offset (< 0x400) returns.
u16 io_read16(Machine& m, u32 off);
// The 16-bit register dispatcher; off is even and below 0x400.
void io_write16(Machine& m, u32 off, u32 value);
// Byte and word write rules (FIFO bytes, IF, POSTFLG/HALTCNT, merged halfwords); off below 0x400.
void io_write8(Machine& m, u32 off, u32 value);
void io_write32(Machine& m, u32 off, u32 value);

// Reloads the internal reference points of BG2 (bg = 2) or BG3 from their registers.
void reload_affine(Machine& m, int bg);

}  // namespace quillmere
