// Sixteen pixel columns at a time: the compiler's portable vector types (plain SSE2 on x86-64, NEON
// on ARM), for the line passes that would otherwise spend most of their time in per-column branches.
// __builtin_shufflevector needs GCC 12 or Clang.
#pragma once

#include <cstring>

#include "core/machine.h"

// The per-line drawing steps are built twice on x86-64: for the baseline (SSE2) and for processors
// with AVX2, BMI2 and byte shuffles (x86-64-v3), chosen once at load time. `flatten` pulls the
// steps' helpers into each copy, so the whole step runs with the wider instruction set.
// QM_BASELINE_PICTURE builds the baseline alone, so that its tests can run on any processor.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && \
    !defined(QM_BASELINE_PICTURE)
#define QM_X86_LINE_STEPS 1
#define QM_LINE_STEP __attribute__((target_clones("default", "arch=x86-64-v3"), flatten))
#else
#define QM_LINE_STEP __attribute__((flatten))
#endif

namespace quillmere {

using Bytes = u8 __attribute__((vector_size(16)));
using Words = u16 __attribute__((vector_size(16)));

inline Bytes load16(const void* p) {
  Bytes v;
  std::memcpy(&v, p, 16);
  return v;
}
inline void store16(void* p, Bytes v) { std::memcpy(p, &v, 16); }
inline Words load_words(const void* p) {
  Words v;
  std::memcpy(&v, p, 16);
  return v;
}
inline void store_words(void* p, Words v) { std::memcpy(p, &v, 16); }
inline Bytes splat(u8 x) { return Bytes{} + x; }
// All ones in the lanes where `v` is not zero.
inline Bytes nonzero(Bytes v) { return reinterpret_cast<Bytes>(v != 0); }
inline Bytes equal(Bytes a, Bytes b) { return reinterpret_cast<Bytes>(a == b); }

// Lanes of `a` where `mask` is set, else lanes of `b`.
inline Bytes select(Bytes mask, Bytes a, Bytes b) { return (a & mask) | (b & ~mask); }

inline bool any_set(Bytes v) {
  u64 halves[2];
  std::memcpy(halves, &v, 16);
  return (halves[0] | halves[1]) != 0;
}

// Thirty-two columns at a time, for the composer's pass: one AVX2 register in the x86-64-v3 build,
// two SSE2 registers in the baseline one. These helpers are always inlined into a line step, so the
// compiler's note that passing 32-byte vectors by value differs with and without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using Bytes32 = u8 __attribute__((vector_size(32)));
using Words32 = u16 __attribute__((vector_size(64)));

inline Bytes32 load32(const void* p) {
  Bytes32 v;
  std::memcpy(&v, p, 32);
  return v;
}
inline void store32(void* p, Bytes32 v) { std::memcpy(p, &v, 32); }
// Built from a 32-bit pattern: GCC 12 assembles a 32-byte splat of a byte one lane at a time.
inline Bytes32 splat32(u8 x) {
  using Quads = u32 __attribute__((vector_size(32)));
  return reinterpret_cast<Bytes32>(Quads{} + x * 0x01010101u);
}
inline Bytes32 nonzero(Bytes32 v) { return reinterpret_cast<Bytes32>(v != 0); }
inline Bytes32 equal(Bytes32 a, Bytes32 b) { return reinterpret_cast<Bytes32>(a == b); }
inline bool any_set(Bytes32 v) {
  u64 quarters[4];
  std::memcpy(quarters, &v, 32);
  return (quarters[0] | quarters[1] | quarters[2] | quarters[3]) != 0;
}

// Lanes 0-7 of a and b interleaved (a0 b0 a1 b1 ...), then lanes 8-15 the same way.
inline Bytes interleave_low(Bytes a, Bytes b) {
  return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline Bytes interleave_high(Bytes a, Bytes b) {
  return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}

}  // namespace quillmere
