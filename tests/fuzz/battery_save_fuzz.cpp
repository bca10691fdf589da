// Fuzz target for convert_battery_save. The first byte picks the file name (and so the extension
// checks); the rest is the file. Accepted files give exactly the 8 KiB image; refused ones say why
// and give nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "storage/battery_transfer.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const names[] = {"game.sav",   "game.srm", "game.dsv", "game.ss1",
                                      "game.state", "game",     "a.ml9",    "b.SA1"};
  const ImportResult result = convert_battery_save(std::span(data + 1, size - 1), names[data[0] % 8]);
  if (result.ok ? (result.bytes.size() != battery_image_size || !result.error.empty())
                : (result.error.empty() || !result.bytes.empty()))
    std::abort();
  return 0;
}
