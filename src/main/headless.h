// Runs the game without a window: scripted input in, the last frame as BMP and the sound as WAV out,
// with the ROM's identity and a timing line printed. A smoke test and a benchmark in one.
#pragma once

#include "main/options.h"

namespace quillmere {

// Returns the exit status: 0 when the frames ran, 1 when the run was refused.
int run_headless(const Options& options);

}  // namespace quillmere
