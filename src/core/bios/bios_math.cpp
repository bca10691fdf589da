// Arithmetic calls of the built-in BIOS: division, square root, arc tangents, the affine matrix
// helpers and the MIDI key frequency.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/bios/bios_internal.h"
#include "core/memory/bus.h"

namespace quillmere::bios {

namespace {

// Guest arithmetic wraps at 32 bits like the ARM's; doing it unsigned keeps the host free of overflow.
s32 mul(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }

s32 arc_tan_of(s32 r0) {
  const s32 a = static_cast<s16>(r0);
  const s32 b = mul(a, a) >> 14;
  static constexpr s32 steps[] = {912, 2332, 4022, 5802, 8321, 13905, 41721};
  s32 t = 169;
  for (s32 k : steps) t = (mul(t, -b) >> 14) + k;
  return mul(a, t) >> 16;
}

// ArcTan of p / q in the 1.14 fixed point that ArcTan takes (|p| <= |q| where it is used).
s32 arc_tan_ratio(s64 p, s64 q) { return arc_tan_of(static_cast<s32>(p * 0x4000 / q)); }

// A value as the BIOS stores it: truncated toward zero, then cut to the register width.
u32 to_guest(double v) {
  if (!(std::fabs(v) < 9.0e18)) return 0;
  return static_cast<u32>(static_cast<s64>(v));
}

struct Matrix {
  double pa, pb, pc, pd;
};

// sx and sy are 8.8 fixed point; the angle is the high byte of a halfword, 256 steps to a turn.
Matrix rotation_scale(s16 sx, s16 sy, u16 angle) {
  const double theta = static_cast<double>(angle >> 8) / 128.0 * std::numbers::pi;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double x = sx / 256.0;
  const double y = sy / 256.0;
  return {c * x, -s * x, s * y, c * y};
}

}  // namespace

void div(Machine& m, s32 n, s32 d) {
  u32* r = m.cpu.r;
  if (d == 0) {
    r[0] = n < 0 ? 0xFFFFFFFFu : 1u;
    r[1] = static_cast<u32>(n);
    r[3] = 1;
    return;
  }
  if (n == INT32_MIN && d == -1) {
    r[0] = r[3] = 0x80000000u;
    r[1] = 0;
    return;
  }
  const s32 q = n / d;
  r[0] = static_cast<u32>(q);
  r[1] = static_cast<u32>(n % d);
  r[3] = q < 0 ? static_cast<u32>(-static_cast<s64>(q)) : static_cast<u32>(q);
}

void sqrt(Machine& m) {
  const u32 v = m.cpu.r[0];
  u32 root = static_cast<u32>(std::sqrt(static_cast<double>(v)));
  // The double estimate can land one off either way near perfect squares; settle it exactly.
  while (static_cast<u64>(root) * root > v) --root;
  while (static_cast<u64>(root + 1) * (root + 1) <= v) ++root;
  m.cpu.r[0] = root;
}

void arc_tan(Machine& m) { m.cpu.r[0] = static_cast<u32>(arc_tan_of(static_cast<s32>(m.cpu.r[0]))); }

void arc_tan2(Machine& m) {
  const s64 x = static_cast<s32>(m.cpu.r[0]);
  const s64 y = static_cast<s32>(m.cpu.r[1]);
  s64 angle;
  if (y == 0) {
    angle = x < 0 ? 0x8000 : 0;
  } else if (x == 0) {
    angle = y < 0 ? 0xC000 : 0x4000;
  } else if (y > 0) {
    if (x > 0) {
      angle = x >= y ? arc_tan_ratio(y, x) : 0x4000 - arc_tan_ratio(x, y);
    } else {
      angle = -x >= y ? 0x8000 + arc_tan_ratio(y, x) : 0x4000 - arc_tan_ratio(x, y);
    }
  } else if (x > 0) {
    angle = x >= -y ? 0x10000 + arc_tan_ratio(y, x) : 0xC000 - arc_tan_ratio(x, y);
  } else {
    angle = -y < -x ? 0x8000 + arc_tan_ratio(y, x) : 0xC000 - arc_tan_ratio(x, y);
  }
  m.cpu.r[0] = static_cast<u32>(angle) & 0xFFFF;
}

// More entries than work RAM could hold only come from a damaged count; running them all would
// stall the frame for minutes, so the affine set calls stop there.
constexpr u32 affine_set_limit = 0x8000;

void bg_affine_set(Machine& m) {
  u32 src = m.cpu.r[0];
  u32 dst = m.cpu.r[1];
  const u32 count = std::min(m.cpu.r[2], affine_set_limit);
  for (u32 i = 0; i < count; ++i, src += 20, dst += 16) {
    const double ox = static_cast<s32>(read32(m, src)) / 256.0;
    const double oy = static_cast<s32>(read32(m, src + 4)) / 256.0;
    const double screen_x = static_cast<s16>(read16(m, src + 8));
    const double screen_y = static_cast<s16>(read16(m, src + 10));
    const Matrix t = rotation_scale(static_cast<s16>(read16(m, src + 12)), static_cast<s16>(read16(m, src + 14)),
                                    static_cast<u16>(read16(m, src + 16)));
    write16(m, dst, to_guest(t.pa * 256));
    write16(m, dst + 2, to_guest(t.pb * 256));
    write16(m, dst + 4, to_guest(t.pc * 256));
    write16(m, dst + 6, to_guest(t.pd * 256));
    write32(m, dst + 8, to_guest((ox - (t.pa * screen_x + t.pb * screen_y)) * 256));
    write32(m, dst + 12, to_guest((oy - (t.pd * screen_y + t.pc * screen_x)) * 256));
  }
}

void obj_affine_set(Machine& m) {
  u32 src = m.cpu.r[0];
  u32 dst = m.cpu.r[1];
  const u32 stride = m.cpu.r[3];
  const u32 count = std::min(m.cpu.r[2], affine_set_limit);
  for (u32 i = 0; i < count; ++i, src += 8, dst += 4 * stride) {
    const Matrix t = rotation_scale(static_cast<s16>(read16(m, src)), static_cast<s16>(read16(m, src + 2)),
                                    static_cast<u16>(read16(m, src + 4)));
    write16(m, dst, to_guest(t.pa * 256));
    write16(m, dst + stride, to_guest(t.pb * 256));
    write16(m, dst + 2 * stride, to_guest(t.pc * 256));
    write16(m, dst + 3 * stride, to_guest(t.pd * 256));
  }
}

void midi_key_to_freq(Machine& m) {
  const double base = read32(m, m.cpu.r[0] + 4);
  const double key = static_cast<s32>(m.cpu.r[1]);
  const double fine = m.cpu.r[2] / 256.0;
  const double freq = base / std::pow(2.0, (180.0 - key - fine) / 12.0);
  m.cpu.r[0] = freq >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u32>(freq);
}

}  // namespace quillmere::bios
