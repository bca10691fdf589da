// Fuzz target for the checksum file's signature ("SHA256SUMS.txt.sig"). A file that reads has a
// lowercase 16-digit key id and a single spelling: written back it is the input itself, less the line
// ending. Whatever the input, checking it as a signature over itself ends with an answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "update/signature.h"

using namespace quillmere::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const std::optional<UpdateKey> key =
      update_key_from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  if (!key) std::abort();
  const bool signed_by_key = signed_by_one_of({*key}, input, input);
  const std::optional<SignatureFile> read = read_signature_file(input);
  if (!read) {
    if (signed_by_key) std::abort();
    return 0;
  }
  if (read->key_id.size() != 16 || read->key_id.find_first_not_of("0123456789abcdef") != std::string::npos)
    std::abort();
  std::string_view body = input;
  if (body.ends_with('\n')) body.remove_suffix(1);
  if (body.ends_with('\r')) body.remove_suffix(1);
  if (signature_file_text(*read) != std::string(body) + "\n") std::abort();
  return 0;
}
