// The built-in BIOS calls, grouped by file; each reads its arguments from and leaves its results in
// the CPU registers, like the calls of the real BIOS.
#pragma once

#include "core/machine.h"

namespace quillmere::bios {

// bios_math.cpp
void div(Machine& m, s32 numerator, s32 denominator);
void sqrt(Machine& m);
void arc_tan(Machine& m);
void arc_tan2(Machine& m);
void bg_affine_set(Machine& m);
void obj_affine_set(Machine& m);
void midi_key_to_freq(Machine& m);

// bios_copy.cpp
void cpu_set(Machine& m, bool fast);
void bit_unpack(Machine& m);

// bios_decompress.cpp
void lz77(Machine& m, bool vram);
void huffman(Machine& m);
void run_length(Machine& m, bool vram);
void diff8(Machine& m, bool vram);
void diff16(Machine& m);

}  // namespace quillmere::bios
