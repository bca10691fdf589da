// Fuzz target for the release check's reply: the JSON reader, the release description read from it,
// the choice of download, the version and the release notes, and the status the updater makes of
// them, against the official endpoint and a test one. A reply is either read or refused with a
// message; a read one names a version.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/json.h"
#include "update/release.h"
#include "update/release_notes.h"
#include "update/updater.h"
#include "update/version.h"

using namespace quillmere::update;

namespace {

bool lowercase_hex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const ReleaseRead read = read_release(reply);
  if (read.ok != read.error.empty() || (read.ok && read.release.tag_name.empty())) std::abort();
  if (!read.ok) return 0;
  for (const ReleaseAsset& asset : read.release.assets) {
    if (asset.name.empty() || asset.url.empty() || !lowercase_hex(asset.sha256) ||
        (asset.sha256.size() != 0 && asset.sha256.size() != 64))
      std::abort();
  }
  if (const ReleaseAsset* download = choose_download(read.release);
      download && !download->name.starts_with("Quillmere-"))
    std::abort();
  const Version version = parse_version(read.release.tag_name);
  if (version.valid && parse_version(version_text(version)).valid == false) std::abort();
  has_release_notes(read.release.body);
  for (const NoteLine& line : parse_release_notes(read.release.body))
    if (line.text.find('\n') != std::string::npos) std::abort();
  for (const char* endpoint : {static_cast<const char*>(nullptr), "http://127.0.0.1:1/latest"}) {
    Shared shared;
    shared.status.current_version = "1.7.1";
    shared.endpoint = choose_endpoint(endpoint);
    apply_release(shared, read.release);
    if (shared.status.phase != Phase::failed && shared.status.phase != Phase::available &&
        shared.status.phase != Phase::up_to_date)
      std::abort();
  }
  return 0;
}
