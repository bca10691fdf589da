/*
 * Turns a release description in JSON into a checked record, picks the file to download and its
 * expected hash, and settles which addresses are used. read_release fills a Release;
 * choose_download and find_asset then return pointers into that Release's assets, so it must
 * outlive them unchanged. checksum_for works on a separate checksum listing, and choose_endpoint
 * on an override address. Nothing is remembered between calls, and input that doesn't fit gives an
 * error text, a null pointer or an empty string.
 */
#include "update/release.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/server_text.h"
#include "build_config.h"
#include "net/http.h"
#include "update/json.h"
#include "update/version.h"

namespace quillmere::update {

namespace {

constexpr std::size_t release_notes_limit = 20000;

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// An empty text passes too, so callers check the length first.
bool all_hex(std::string_view s) {
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// `ok` is set at the very end, so test it before using `release`: after an error the record may be
// partly filled. The draft and prerelease flags are just passed on; neither makes the read fail.
ReleaseRead read_release(std::string_view json) {
  ReleaseRead result;
  const std::optional<JsonValue> top = parse_json(json);
  if (!top || top->kind != JsonValue::Kind::object) {
    result.error = release_unreadable;
    return result;
  }
  // Everything the server wrote may end up on a terminal or the page: no control characters, and
  // no more than fits a line (the notes: a page).
  Release& r = result.release;
  r.tag_name = clean_server_text(top->string_member("tag_name"));
  r.name = clean_server_text(top->string_member("name"));
  r.body = clean_server_text(top->string_member("body"), release_notes_limit, true);
  r.html_url = top->string_member("html_url");
  // Cleaning serves as a test here: an address it would alter is dropped whole, because a
  // shortened or edited address would lead somewhere else.
  if (r.html_url.size() > 2048 || clean_server_text(r.html_url, 2048) != r.html_url) r.html_url.clear();
  r.draft = top->bool_member("draft");
  r.prerelease = top->bool_member("prerelease");
  // Without a tag there is no release to offer, so the server's own "message", when it has one,
  // explains the failure.
  if (r.tag_name.empty()) {
    const std::string message = clean_server_text(top->string_member("message"));
    if (message == "Not Found") result.error = no_releases_yet;
    else if (!message.empty()) result.error = "The update server said: " + message;
    else result.error = "The update server's reply had no version in it.";
    return result;
  }
  if (const JsonValue* assets = top->find("assets"); assets && assets->kind == JsonValue::Kind::array) {
    for (const JsonValue& item : assets->items) {
      if (item.kind != JsonValue::Kind::object) continue;
      ReleaseAsset asset;
      asset.name = clean_server_text(item.string_member("name"));
      asset.url = item.string_member("browser_download_url");
      if (const JsonValue* size = item.find("size");
          size && size->kind == JsonValue::Kind::number && size->number >= 0 && std::isfinite(size->number)) {
        // As a double the limit is 2^64, one more than the type holds, and casting such a value
        // would be undefined, hence the cap. A missing, negative or non-numeric size leaves 0.
        asset.size = size->number >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(size->number);
      }
      const std::string digest = item.string_member("digest");
      // The digest must be 7 + 64 = 71 characters long. One in another form leaves sha256 empty
      // but keeps the asset.
      if (starts_with(digest, "sha256:") && digest.size() == 7 + 64 && all_hex(std::string_view(digest).substr(7)))
        asset.sha256 = lower(std::string_view(digest).substr(7));
      if (asset.name.empty() || asset.url.empty()) continue;
      r.assets.push_back(std::move(asset));
    }
  }
  result.ok = true;
  return result;
}

const ReleaseAsset* find_asset(const Release& release, std::string_view name) {
  for (const ReleaseAsset& a : release.assets)
    if (a.name == name) return &a;
  return nullptr;
}

// A tag that doesn't parse as a version goes straight to the second search, where the order of the
// assets decides.
const ReleaseAsset* choose_download(const Release& release, std::string_view suffix) {
  const Version v = parse_version(release.tag_name);
  if (v.valid) {
    if (const ReleaseAsset* exact = find_asset(release, "Quillmere-" + version_text(v) + std::string(suffix)))
      return exact;
  }
  for (const ReleaseAsset& a : release.assets)
    if (starts_with(a.name, "Quillmere-") && ends_with(a.name, suffix)) return &a;
  return nullptr;
}

// Takes the first line that names the file: "<64 digits> *./a.AppImage" matches "a.AppImage".
// Lines in other forms are skipped.
std::string checksum_for(std::string_view listing, std::string_view file_name) {
  std::size_t at = 0;
  while (at <= listing.size()) {
    std::size_t end = listing.find('\n', at);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(at, end - at);
    // Moved on before the tests below, so that `continue` can't meet the same line again.
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // At least 66 characters: 64 digits, a separator and one of the name. The size test also keeps
    // line[64] in range.
    if (line.size() <= 65 || !all_hex(line.substr(0, 64)) || (line[64] != ' ' && line[64] != '\t')) continue;
    std::string_view name = line.substr(65);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    if (!name.empty() && name.front() == '*') name.remove_prefix(1);
    if (starts_with(name, "./")) name.remove_prefix(2);
    if (name == file_name) return lower(line.substr(0, 64));
    if (end == listing.size()) break;
  }
  return {};
}

std::string official_api_url() {
  return std::string("https://") + build::github_api_host + "/repos/" + build::github_owner + "/" +
         build::github_repository + "/releases/latest";
}

std::string release_download_prefix() {
  return std::string("https://") + build::github_web_host + "/" + build::github_owner + "/" + build::github_repository +
         "/releases/download/";
}

std::string latest_release_page() {
  return std::string("https://") + build::github_web_host + "/" + build::github_owner + "/" + build::github_repository +
         "/releases/latest";
}

bool opens_in_browser(std::string_view url) {
  const std::string pages =
      std::string("https://") + build::github_web_host + "/" + build::github_owner + "/" + build::github_repository;
  // The slash matters: without it a repository whose name merely begins with this one's would
  // pass.
  if (url != pages && !starts_with(url, pages + "/")) return false;
  // The browser is handed the text as it stands: nothing that could end or escape it.
  return std::none_of(url.begin(), url.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '\\' || c == '"';
  });
}

Endpoint choose_endpoint(const char* override_url) {
  Endpoint e;
  const std::string_view wanted = override_url ? override_url : "";
  // Plain http only where nobody sits in between: the host itself, as the parsed URL names it.
  if (starts_with(wanted, "https://") ||
      (starts_with(wanted, "http://") && http::is_loopback_url(std::string(wanted)))) {
    e.api_url = std::string(wanted);
  } else {
    e.api_url = official_api_url();
  }
  // Judged from the address finally chosen, so an override under the API host's /repos/ path
  // counts as official as well.
  e.official = starts_with(e.api_url, std::string("https://") + build::github_api_host + "/repos/");
  return e;
}

}  // namespace quillmere::update
