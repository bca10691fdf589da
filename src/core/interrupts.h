// The interrupt controller's sources, by their bit in IE and IF.
#pragma once

namespace quillmere {

inline constexpr int irq_vblank = 0;
inline constexpr int irq_hblank = 1;
inline constexpr int irq_vcount = 2;
inline constexpr int irq_timer0 = 3;
inline constexpr int irq_dma0 = 8;
inline constexpr int irq_keypad = 12;

}  // namespace quillmere
