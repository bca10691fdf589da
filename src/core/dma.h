// The DMA engine as the triggers and the snapshot use it.
#pragma once

#include "core/machine.h"

namespace quillmere {

inline constexpr int dma_immediate = 0;
inline constexpr int dma_vblank = 1;
inline constexpr int dma_hblank = 2;
inline constexpr int dma_fifo = 3;  // sound FIFO on channels 1 and 2; never starts on 0 and 3

// Carries out one transfer of channel `ch` with its latched addresses and count.
void dma_run(Machine& m, int ch);

}  // namespace quillmere
