// One state import as the States page does it, in a process of its own, for bench/hostile_inputs.sh:
// a hostile file meets the same code, and a hang or a crash ends only this process. Afterwards the
// slot list is read again, as the page does after an import. The snapshot is tried before it is taken.
//
//   state_import_probe <data folder> <ROM SHA-1> <slot> <file to import>
//
// Prints the status line; exits 0 when the file was imported, 1 when it was refused.
#include "core/machine.h"
#include "session/state_transfer.h"
#include "storage/state_slots.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace quillmere;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: state_import_probe <data folder> <ROM SHA-1> <slot> <file>\n");
    return 2;
  }
  const std::filesystem::path data_dir = argv[1];
  const std::string sha1 = argv[2];
  const int slot = std::atoi(argv[3]);
  StateSlots slots(states_folder(data_dir, sha1), sha1, data_dir / "saves" / (sha1 + ".sav"));
  // The snapshot is tried on a machine without a cartridge, as the window tries it on the game's.
  const std::unique_ptr<Machine> trial = Machine::create({}, {});
  const StatusLine line = import_state_from(slots, slot, argv[4], *trial);
  std::printf("%s\n", line.text.c_str());
  for (int listed = 1; listed <= state_slot_count; ++listed) {
    const SlotInfo& info = slots.slot_info(listed);
    if (info.exists) std::printf("slot %d: %s\n", listed, info.usable() ? "usable" : info.error.c_str());
  }
  return line.error ? 1 : 0;
}
