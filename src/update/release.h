// What the release check reads and decides: the release description, the download for this
// computer, the checksum file's line for it, and which addresses may be trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::update {

struct ReleaseAsset {
  std::string name;
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;  // lowercase hexadecimal, empty when the release publishes none
};

struct Release {
  std::string tag_name;
  std::string name;
  std::string body;
  std::string html_url;
  bool draft = false;
  bool prerelease = false;
  std::vector<ReleaseAsset> assets;
};

struct ReleaseRead {
  bool ok = false;
  Release release;
  std::string error;
};

inline constexpr const char* release_unreadable = "The update server sent a reply Quillmere couldn't read.";
inline constexpr const char* no_releases_yet = "No releases have been published yet.";

ReleaseRead read_release(std::string_view json);

// The file name every Linux release asset ends with.
inline constexpr const char* linux_asset_suffix = "-Linux-x64.AppImage";
inline constexpr const char* checksum_file_name = "SHA256SUMS.txt";

// "Quillmere-<version>-Linux-x64.AppImage" when present, else the first "Quillmere-...<suffix>".
const ReleaseAsset* choose_download(const Release& release, std::string_view suffix = linux_asset_suffix);
const ReleaseAsset* find_asset(const Release& release, std::string_view name);

// The expected hash for `file_name` in a sha256sum listing, lowercase; empty when it is not listed.
std::string checksum_for(std::string_view listing, std::string_view file_name);

// The release endpoint: QUILLMERE_UPDATE_URL when it is https:// or http:// on the loopback host,
// else the project's latest-release address on the GitHub API.
struct Endpoint {
  std::string api_url;
  bool official = false;  // downloads must then be https:// on the project's release download path
};
Endpoint choose_endpoint(const char* override_url);
std::string official_api_url();
// Where the project's release downloads live, and its page of the latest release.
std::string release_download_prefix();
std::string latest_release_page();
// Whether the Updates page opens `url` in the browser: only https addresses on the repository's own
// pages. A release names its page itself, and anything else it names is shown as text.
bool opens_in_browser(std::string_view url);

}  // namespace quillmere::update
