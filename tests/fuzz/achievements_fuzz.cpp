// Fuzz target for what the RetroAchievements server answers: the input is the sequence of replies
// (split at each 0xFF byte, which UTF-8 text never holds; the first byte of a reply picks its HTTP
// status, the rest is its body). A client signs in with a kept token, loads the game and runs frames
// on a small machine; every request it makes gets the next reply, until none are left. Sign-in,
// game data, unlocks, leaderboards, badge pictures and error replies all go through the program's own
// callbacks and events.
//
// This file replaces the HTTP queue (http_queue.cpp) and the keyring (credential_store_linux.cpp) by
// defining their functions itself, so the linker takes these and never reaches the network or D-Bus.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "achievements/achievements.h"
#include "core/machine.h"
#include "net/http.h"
#include "platform/credential_store.h"
#include "storage/config.h"

namespace {

struct Exchange {
  std::deque<quillmere::http::Callback> waiting;
  std::vector<std::string_view> replies;
  std::size_t next = 0;
  bool closing = false;  // every request left is refused, as a closing program's wait for them ends
};

Exchange& exchange() {
  static Exchange instance;
  return instance;
}

volatile std::uint8_t last_icon_byte = 0;

constexpr std::int32_t statuses[] = {200, 200, 200, 200, 0, 401, 403, 404, 429, 500, 503, 302};

}  // namespace

namespace quillmere::http {

void submit(std::string, std::string, std::string, Callback on_done) {
  exchange().waiting.push_back(std::move(on_done));
}

void poll() {
  Exchange& e = exchange();
  std::deque<Callback> ready;
  ready.swap(e.waiting);
  while (!ready.empty()) {
    if (!e.closing && e.next >= e.replies.size()) {
      // Out of replies: the rest stay unanswered for now, still ahead of the requests made
      // since. A request whose callback never runs would hold rcheevos' memory forever.
      e.waiting.insert(e.waiting.begin(), std::make_move_iterator(ready.begin()), std::make_move_iterator(ready.end()));
      return;
    }
    Callback done = std::move(ready.front());
    ready.pop_front();
    Response response;
    if (e.closing) {
      response.status = 403;
      response.body = R"({"Success":false,"Error":"Closing."})";
    } else {
      const std::string_view reply = e.replies[e.next++];
      response.status = reply.empty() ? 0 : statuses[std::uint8_t(reply[0]) % std::size(statuses)];
      if (!reply.empty()) response.body.assign(reply.substr(1));
    }
    if (response.status == 0) response.error = "Couldn't connect to the server.";
    if (done) done(std::move(response));
  }
}

std::size_t pending() { return exchange().waiting.size(); }
void set_user_agent(std::string) {}
void set_request_timeouts(Timeouts) {}
bool has_backend() { return true; }
void perform(Request&, const std::string&) {}

}  // namespace quillmere::http

namespace quillmere::credentials {

std::string target_name(const std::string& user) { return "Quillmere/RetroAchievements/" + user; }
std::optional<std::string> load_token(const Config&, const std::string&) { return std::string("fuzz-token"); }
bool save_token(Config&, const std::string&, const std::string&) { return true; }
void erase_token(Config&, const std::string&) {}
const char* store_name() { return "fuzz"; }

}  // namespace quillmere::credentials

namespace {

using namespace quillmere;

const std::vector<u8>& rom() {
  static const std::vector<u8> bytes = [] {
    std::vector<u8> image(0x1000, 0);
    const u8 idle[4] = {0xFE, 0xFF, 0xFF, 0xEA};  // b .
    std::memcpy(image.data(), idle, sizeof idle);
    std::memcpy(image.data() + 0x100, "EEPROM_V124", 11);
    return image;
  }();
  return bytes;
}

Machine& machine() {
  static std::unique_ptr<Machine> m = [] {
    auto made = Machine::create(rom(), {});
    for (std::size_t i = 0; i < sizeof made->iwram; ++i) made->iwram[i] = u8(i * 7);
    return made;
  }();
  return *m;
}

// Made on first use and removed at exit (never destroyed before that).
Config& settings() {
  static Config* config = [] {
    const auto folder =
        std::filesystem::temp_directory_path() / ("quillmere-achievements-fuzz-" + std::to_string(getpid()));
    auto* made = new Config(DataFolder{folder, false, {}});
    std::atexit([] { std::filesystem::remove_all(settings().data_dir()); });
    return made;
  }();
  return *config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Exchange& e = exchange();
  e.waiting.clear();
  e.replies.clear();
  e.next = 0;
  e.closing = false;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  for (std::size_t at = 0; at <= input.size();) {
    std::size_t end = input.find('\xFF', at);
    if (end == std::string_view::npos) end = input.size();
    e.replies.push_back(input.substr(at, end - at));
    at = end + 1;
  }

  Config& config = settings();
  config.set_bool("ra.enabled", true);
  config.set("ra.user", "quill");
  config.set_bool("ra.hardcore", data[0] & 1);
  {
    Achievements client(
        config, [](const std::string&, const std::string&, const std::uint8_t* rgba, int width, int height, int, int) {
          if (rgba == nullptr) return;
          if (width <= 0 || height <= 0) std::abort();
          last_icon_byte = rgba[std::size_t(width) * std::size_t(height) * 4 - 1];  // the whole picture is there
        });
    client.game_started(&machine(), rom());
    for (int frame = 0; frame < 32 && (http::pending() > 0 || e.next < e.replies.size() || frame < 8); ++frame) {
      client.emulated_frame(&machine());
      client.end_of_frame(&machine());
      if (frame == 4 && (data[0] & 2)) client.state_loaded();
    }
    if (data[0] & 4) client.sign_out();
    // The program waits for the answers still due before it closes the client; they all arrive.
    e.closing = true;
    for (int round = 0; round < 8 && http::pending() > 0; ++round) http::poll();
    e.waiting.clear();
  }
  return 0;
}
