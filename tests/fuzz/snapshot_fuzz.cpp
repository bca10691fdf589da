// Fuzz target for Machine::load_snapshot. Inputs with an odd first byte go in as they are (header
// parsing); the others become a well-formed header around a body of exactly the right size, so that
// damaged states get loaded and then run for a frame. A refused blob must say why and leave the
// running machine exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/machine.h"
#include "core/snapshot/snapshot.h"

namespace {

using namespace quillmere;

Machine& live_machine() {
  static std::unique_ptr<Machine> m = [] {
    std::vector<u8> rom(0x1000, 0);
    const u8 idle[4] = {0xFE, 0xFF, 0xFF, 0xEA};  // b .
    std::memcpy(rom.data(), idle, sizeof idle);
    std::memcpy(rom.data() + 0x100, "EEPROM_V124", 11);
    auto made = Machine::create(std::move(rom), {});
    made->run_frame();
    return made;
  }();
  return *m;
}

std::vector<u8> well_formed(const std::uint8_t* data, std::size_t size) {
  std::vector<u8> blob(snapshot_size);
  std::memcpy(blob.data(), snapshot_magic, sizeof snapshot_magic);
  for (int i = 0; i < 4; ++i) {
    blob[8 + i] = static_cast<u8>(snapshot_version >> (8 * i));
    blob[12 + i] = static_cast<u8>(snapshot_build_tag >> (8 * i));
  }
  blob[16] = (data[0] >> 1) & 1;
  for (std::size_t i = 17; i < blob.size(); ++i) blob[i] = data[1 + (i - 17) % (size - 1)];
  return blob;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Machine& m = live_machine();
  const std::vector<u8> blob = (data[0] & 1) ? std::vector<u8>(data + 1, data + size) : well_formed(data, size);
  const std::vector<u8> before = m.save_snapshot();
  const SnapshotLoad result = m.load_snapshot(blob);
  if (result.ok) {
    m.run_frame();
  } else if (result.message.empty() || m.save_snapshot() != before) {
    std::abort();  // a refusal must explain itself and change nothing
  }
  return 0;
}
