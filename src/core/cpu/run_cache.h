// Decoded straight-line runs of code, so that the batched interpreter fetches and decodes an
// instruction once rather than every time it runs. Not part of the emulated state: snapshots leave it
// out, and any run can be rebuilt from memory at any time.
#pragma once

#include <cstdint>

namespace quillmere {

struct Machine;
struct RunOp;

// Runs one instruction of a run and, while the batch lasts, the ones after it (cpu/run_step.h);
// returns the address after the last one it ran.
using RunStep = std::uint32_t (*)(Machine&, const RunOp*, std::uint32_t pc, std::uint32_t cycles, std::uint32_t fetch);

// One decoded instruction: its handler, the opcode it was decoded from, and the fields the handler
// would otherwise take out of the opcode. In a run, instructions hold their step in place of the
// handler.
struct RunOp {
  union {
    void (*arm)(Machine&, const RunOp&);
    void (*thumb)(Machine&, const RunOp&);
    RunStep step;
  } handler;
  std::uint32_t op;  // Thumb: the halfword in both halves, as the open bus holds it after the fetch
  // Register numbers. ARM: by position, rd bits 12-15, rs bits 8-11, rn bits 16-19, rm bits 0-3.
  std::uint8_t rd;
  std::uint8_t rs;
  std::uint8_t rn;
  std::uint8_t rm;
  std::uint8_t shift;      // ARM: an immediate shift amount (bits 7-11)
  std::uint8_t imm_carry;  // ARM: the immediate operand was rotated, so its bit 31 is the shifter's carry
  std::uint16_t key;       // ARM: the handler's index in arm_handlers, for the handlers that wrap another
  std::uint32_t imm;       // Thumb: the immediate field; ARM: the rotated immediate, offset, register list
                           // or branch displacement
};

inline constexpr std::uint32_t run_max_ops = 16;
inline constexpr std::uint32_t run_slots = 4096;  // a power of two; 1024 were too few for real games' code
inline constexpr std::uint32_t run_no_key = 2;    // no instruction starts at an odd ARM address

// Up to run_max_ops instructions from a start address in one state. A run ends at the first
// instruction that may branch.
struct Run {
  std::uint32_t key = run_no_key;  // start address, | 1 in Thumb state
  std::uint32_t bytes = 0;
  std::uint32_t fetch = 0;             // an instruction fetch's cycles there
  bool writable = false;               // the code lies in RAM: compared with `copy` once per batch
  std::uint64_t checked = 0;           // the RAM epoch (RunCache) in which it was last compared
  const std::uint8_t* code = nullptr;  // the code's bytes in the machine's memory
  Run* successor = nullptr;            // the slot of the run that followed this one last time
  std::uint8_t copy[run_max_ops * 4];  // and as they were when decoded
  RunOp ops[run_max_ops + 1];          // and the step that ends the run
};

inline constexpr std::uint32_t run_fetched_slots = 256;  // a power of two

// Direct-mapped on the start address.
struct RunCache {
  Run slot[run_slots];
  // ARM opcodes fetched outside the runs (the BIOS) as decoded, direct-mapped on the opcode: a decoded
  // opcode depends on nothing else, so an entry never goes stale. No handler: empty.
  RunOp fetched[run_fetched_slots] = {};
  // Moves on whenever code in RAM may have changed (memory/bus.h, note_code_may_change): a store into
  // a block holding decoded code, a write that leaves no mark, a checkpoint restored. A run in RAM is
  // compared with memory when it first runs in a new epoch, not in every batch.
  std::uint64_t ram_epoch = 1;
};

}  // namespace quillmere
