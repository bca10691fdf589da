// Fuzz target for parse_state_file. Inputs with an odd first byte get a valid magic and version in
// front, so that most runs reach the strings and blobs. A parse either succeeds with a whole thumbnail
// and a snapshot within its limit, or fails with one of the three messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "storage/state_file.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::uint8_t> bytes;
  if (data[0] & 1) {
    const std::uint8_t head[12] = {'K', 'W', 'R', 'N', 'S', 'T', 'A', 'T', 1, 0, 0, 0};
    bytes.assign(head, head + 12);
  }
  bytes.insert(bytes.end(), data + 1, data + size);
  for (bool want_snapshot : {false, true}) {
    StateFile file;
    std::string message;
    if (parse_state_file(bytes, want_snapshot, file, &message)) {
      if (file.thumbnail.size() != thumbnail_pixels || file.snapshot.size() > state_snapshot_limit ||
          file.blobs_offset > bytes.size() || (!want_snapshot && !file.snapshot.empty()))
        std::abort();
    } else if (message != state_not_ours && message != state_other_version && message != state_damaged) {
      std::abort();
    }
  }
  return 0;
}
