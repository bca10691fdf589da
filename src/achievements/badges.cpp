// Badge pictures (fetched once per run, cached on disk) and notifications that wait briefly
// for their badge.
#include "achievements/achievements_impl.h"
#include "base/server_text.h"

#include "base/file_io.h"
#include "net/http.h"

#include <stb/stb_image.h>

#include <system_error>

namespace quillmere {
namespace {

// Loads each badge once, from the disk cache or else over HTTP, and holds back notifications until
// their badge is decoded, has failed or badge_wait has run out. notify adds an entry to pending,
// request_badge fills the shared badges map, and show_pending_notifications compares the two; it
// runs when a notification is added and again when a download ends.
constexpr auto badge_wait = std::chrono::milliseconds(1500);
// Badges are small PNG icons; a cached file beyond this is not one.
constexpr std::uint64_t badge_file_limit = std::uint64_t(1) << 20;

// Turns image bytes into four bytes per pixel, so 64 by 64 gives 16384 bytes. On failure it
// returns false and leaves the badge untouched, so the caller decides the state. The size is
// capped because stb_image takes it as an int.
bool decode(Badge& badge, const std::uint8_t* bytes, std::size_t size) {
  if (size == 0 || size > 0x7FFFFFFF) return false;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
  if (pixels == nullptr) return false;
  badge.pixels.assign(pixels, pixels + std::size_t(width) * std::size_t(height) * 4);
  badge.width = width;
  badge.height = height;
  badge.state = Badge::ready;
  stbi_image_free(pixels);
  return true;
}

}  // namespace

// The 64-bit FNV-1a hash. Reading the characters as unsigned keeps bytes from 0x80 up from being
// sign-extended before the XOR.
std::size_t BadgeUrlHash::operator()(const std::string& url) const noexcept {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : url) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return static_cast<std::size_t>(hash);
}

// Keeps the part after the last slash, and of that only letters, digits, '-', '.' and '_':
// "a/b/12345.png" gives "12345.png". Without a slash npos + 1 wraps to 0 and the whole text is
// used; an empty result becomes "badge.png".
std::string badge_file_name(const std::string& url) {
  std::string name;
  for (char c : url.substr(url.find_last_of('/') + 1)) {
    bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (keep) name += c;
  }
  // "." and ".." would name the folder itself or its parent.
  if (name.find_first_not_of('.') == std::string::npos) return "badge.png";
  return name;
}

void Achievements::Impl::request_badge(const std::string& url) {
  if (url.empty() || badges.count(url) != 0) return;
  // The entry is made before loading starts, so later requests for the same URL return above, even
  // after a failure.
  Badge& badge = badges[url];
  std::filesystem::path cache_file = badge_folder / badge_file_name(url);
  if (auto cached = read_file(cache_file, badge_file_limit);
      cached && !cached->empty() && decode(badge, cached->data(), cached->size())) {
    return;
  }
  std::shared_ptr<bool> still_alive = alive;
  http::submit(url, "", "", [this, url, cache_file, still_alive](http::Response response) {
    // The callback holds its own share of the flag, which can therefore be read after the Impl is
    // gone; nothing of this may be touched before the check.
    if (!*still_alive) return;
    auto found = badges.find(url);
    if (found == badges.end()) return;
    Badge& entry = found->second;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(response.body.data());
    // Only a body that decodes is written to the cache. A failed write is ignored, as the badge is
    // already in memory.
    if (response.status == 200 && decode(entry, bytes, response.body.size())) {
      std::error_code ignored;
      std::filesystem::create_directories(badge_folder, ignored);
      write_file_atomic(cache_file, {bytes, response.body.size()});
    } else {
      entry.state = Badge::failed;
    }
    show_pending_notifications();
  });
}

void Achievements::Impl::notify(const std::string& raw_title, const std::string& raw_text, const std::string& icon_url,
                                int duration_ms, int kind) {
  // Titles and texts carry the server's names and messages.
  const std::string title = clean_server_text(raw_title, 120);
  const std::string text = clean_server_text(raw_text, 300);
  if (icon_url.empty()) {
    if (toasts) toasts(title, text, nullptr, 0, 0, duration_ms, kind);
    return;
  }
  // Requested first, so the pass below finds an entry for it; a badge already decoded is shown at
  // once.
  request_badge(icon_url);
  pending.push_back({title, text, icon_url, duration_ms, kind, std::chrono::steady_clock::now() + badge_wait});
  show_pending_notifications();
}

// Entries still loading before their deadline stay in pending; the others are shown, with the
// picture if it is ready. One added at 0 ms whose badge is ready at 400 appears then with it; one
// still loading is shown bare by the first call from 1500 on.
void Achievements::Impl::show_pending_notifications() {
  auto now = std::chrono::steady_clock::now();
  std::vector<PendingNotification> waiting;
  for (PendingNotification& entry : pending) {
    auto found = badges.find(entry.icon_url);
    bool ready = found != badges.end() && found->second.state == Badge::ready;
    bool loading = found != badges.end() && found->second.state == Badge::loading;
    if (loading && now < entry.deadline) {
      waiting.push_back(std::move(entry));
      continue;
    }
    // Without a receiver the entry is dropped, not kept.
    if (!toasts) continue;
    if (ready) {
      const Badge& badge = found->second;
      toasts(entry.title, entry.text, badge.pixels.data(), badge.width, badge.height, entry.duration_ms, entry.kind);
    } else {
      toasts(entry.title, entry.text, nullptr, 0, 0, entry.duration_ms, entry.kind);
    }
  }
  pending = std::move(waiting);
}

}  // namespace quillmere
