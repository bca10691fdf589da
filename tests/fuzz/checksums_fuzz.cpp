// Fuzz target for the checksum file (a sha256sum listing, "SHA256SUMS.txt"). The first line of the
// input is the file name looked up, the rest the listing. The answer is empty or 64 lowercase
// hexadecimal digits, and a file listed in the plain "<hash>  <name>" form is always found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/release.h"

using namespace quillmere::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\n');
  if (end == std::string_view::npos) return 0;
  const std::string_view name = input.substr(0, end);
  const std::string_view listing = input.substr(end + 1);
  const std::string found = checksum_for(listing, name);
  if (!found.empty() && (found.size() != 64 || found.find_first_not_of("0123456789abcdef") != std::string::npos))
    std::abort();
  // The same listing with one plain line for a simple name in front: that line must win.
  if (name.empty() || name.find_first_of(" \t\r*") != std::string_view::npos || name.starts_with("./")) return 0;
  const std::string hash(64, 'a');
  const std::string listed = hash + "  " + std::string(name) + "\n" + std::string(listing);
  if (checksum_for(listed, name) != hash) std::abort();
  return 0;
}
