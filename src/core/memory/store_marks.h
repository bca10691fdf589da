// Marks that stores look at: one byte per 64-byte block of EWRAM, IWRAM, VRAM and the save memory
// (Machine::store_marks). A store through the bus's direct path into a block whose byte is not 0 takes
// the slow path (cpu/runs.cpp, marked_block_written), which clears the byte. Two users set bits:
// - the batched interpreter marks the blocks that hold decoded code, so that a store there ends the
//   batch (cpu/runs.cpp);
// - a checkpoint marks every block as not yet written when it takes or restores, so that its next take
//   or restore copies only the blocks written since (snapshot/checkpoint.cpp).
// Stores that bypass the direct path clear the "unwritten" bit themselves (note_store in bus.h).
#pragma once

#include <cstdint>

namespace quillmere {

inline constexpr std::uint32_t store_mark_shift = 6;  // 64-byte blocks
inline constexpr std::uint32_t store_block_size = 1u << store_mark_shift;

// Where each area's blocks start. The direct path reaches VRAM's 96 KiB below its 128 KiB mirror step.
inline constexpr std::uint32_t marks_ewram = 0;
inline constexpr std::uint32_t marks_iwram = marks_ewram + (0x40000 >> store_mark_shift);
inline constexpr std::uint32_t marks_vram = marks_iwram + (0x8000 >> store_mark_shift);
inline constexpr std::uint32_t marks_save = marks_vram + (0x18000 >> store_mark_shift);
// The palette's direct stores land here; nothing ever sets these.
inline constexpr std::uint32_t marks_none = marks_save + (0x8000 >> store_mark_shift);
inline constexpr std::uint32_t store_marks_size = marks_none + (0x400 >> store_mark_shift);

// The bits of a mark.
inline constexpr std::uint8_t mark_code = 1;       // the block holds decoded code
inline constexpr std::uint8_t mark_unwritten = 2;  // not stored into since a checkpoint took or restored

}  // namespace quillmere
