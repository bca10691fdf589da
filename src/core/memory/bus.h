// The memory bus: 8/16/32-bit reads and writes over the whole address space with their
// cycle costs, instruction fetches, and WAITCNT decoding. The definitions live in bus_inline.h so the
// interpreters can inline them; these out-of-line entry points serve every other caller.
#pragma once

#include "core/machine.h"

namespace quillmere {

u32 read8(Machine& m, u32 addr);
u32 read16(Machine& m, u32 addr);
u32 read32(Machine& m, u32 addr);
void write8(Machine& m, u32 addr, u32 value);
void write16(Machine& m, u32 addr, u32 value);
void write32(Machine& m, u32 addr, u32 value);
u32 fetch16(Machine& m, u32 addr);
u32 fetch32(Machine& m, u32 addr);

// Recomputes wait_n/wait_s (and the derived cost tables and pages) from the stored WAITCNT.
void decode_waitcnt(Machine& m);
// Recomputes the derived cost tables and pages from wait_n/wait_s as they stand (a restored snapshot
// brings its own tables).
void refresh_access_costs(Machine& m);
// Rebuilds the direct-access table (Machine::pages); needed after the ROM or has_eeprom changes.
void build_fast_pages(Machine& m);

// Code in RAM may have changed: every decoded run in RAM compares its code again before it next runs
// (cpu/runs.cpp). 64 bits never come round again.
inline void note_code_may_change(Machine& m) { ++m.runs.ram_epoch; }

// A write into EWRAM, IWRAM, VRAM or the save memory that did not go through the direct path, which
// notes it itself: the block at `mark` (memory/store_marks.h) has been written. The code mark stays,
// so that a direct store there still ends the batch; the runs are compared again before they run.
inline void note_store(Machine& m, u32 mark) {
  u8& marks = m.store_marks[mark];
  if (marks & mark_code) [[unlikely]]
    note_code_may_change(m);
  marks &= static_cast<u8>(~mark_unwritten);
}
// The same for `count` blocks from `first`.
inline void note_stores(Machine& m, u32 first, u32 count) {
  for (u32 mark = first; mark < first + count; ++mark) note_store(m, mark);
}
// Writes that no mark follows (a reset, a snapshot load, RAM cleared or handed out whole): a
// checkpoint taken before then restores everything.
inline void note_untracked_writes(Machine& m) {
  m.store_watch = 0;
  note_code_may_change(m);
}

}  // namespace quillmere
