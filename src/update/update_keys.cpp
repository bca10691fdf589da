// The only file that sees the keys' build constants, so that a build with other keys recompiles it alone.
#include "build_update_keys.h"
#include "update/signature.h"

namespace quillmere::update {

std::vector<UpdateKey> built_in_update_keys() {
  std::vector<UpdateKey> keys;
  for (const char* hex : {build::update_key, build::update_next_key})
    if (std::optional<UpdateKey> key = update_key_from_hex(hex)) keys.push_back(*key);
  return keys;
}

}  // namespace quillmere::update
