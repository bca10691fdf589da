// The machine snapshot blob: the identity of the format and its size. Machine::save_snapshot and
// Machine::load_snapshot (snapshot.cpp) write and read it.
#pragma once

#include "core/machine.h"

namespace quillmere {

inline constexpr char snapshot_magic[8] = {'K', 'W', 'R', 'N', 'G', 'B', 'A', 'S'};
inline constexpr u32 snapshot_version = 1;
inline constexpr u32 snapshot_build_tag = 0xCD56F5CB;
// Blobs of an earlier build: the same except that each sound FIFO record took 88 bytes instead of 44.
inline constexpr u32 snapshot_old_build_tag = 0x6B46E523;
inline constexpr u32 snapshot_size = 506740;
// Where frame_buffer lies in the blob: after the header, the memories and the registers (rewind treats
// the picture apart).
inline constexpr u32 snapshot_frame_buffer_offset = 429535;

inline constexpr const char* snapshot_truncated = "The save state is truncated.";
inline constexpr const char* snapshot_not_ours = "This is not a Quillmere save state.";
inline constexpr const char* snapshot_other_version =
    "This save state was made by a different version of Quillmere and can't be loaded.";
inline constexpr const char* snapshot_other_build =
    "This save state was made by a different build of Quillmere and can't be loaded.";
inline constexpr const char* snapshot_extra_data = "The save state has unexpected extra data.";
inline constexpr const char* snapshot_bios_moment =
    "This save state was made with a different BIOS setting at a moment that can't be converted (the BIOS "
    "or an interrupt was running). Switch the BIOS setting back to load it.";

}  // namespace quillmere
