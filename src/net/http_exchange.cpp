// One HTTP exchange over libcurl, with our own redirect loop so that the scheme rule holds on
// every hop and a refused redirect is answered by the 3xx response itself.
#include "net/http_exchange.h"

#include "net/ca_bundle.h"

#include <chrono>
#include <cstring>
#include <mutex>

namespace quillmere::http::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Hops count from 0, so ten redirects are followed and the answer to the eleventh request is
// returned even if it is another redirect.
constexpr int max_redirects = 10;
// The body of a 3xx answer is held back until we know whether we follow it; a refused
// redirect hands it to the caller. Such bodies are short; more is not kept.
constexpr std::size_t max_held_body = 1 << 20;

bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Other 3xx codes, 304 for one, are handed over as ordinary answers.
bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Lower-case scheme of an absolute URL, or empty when it has none.
std::string scheme_of(const std::string& url) {
  auto colon = url.find("://");
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// State of one hop, shared with curl's callbacks.
struct Hop {
  const Exchange* exchange = nullptr;
  CURL* curl = nullptr;
  bool has_location = false;
  bool headers_done = false;
  bool held = false;  // a redirect candidate: its body waits in held_body
  bool delivered = false;
  std::string held_body;
  std::optional<std::uint64_t> content_length;
  // Set when the caller's on_headers or on_body returned false, which tells a deliberate stop from
  // a network error.
  bool sink_refused = false;
  bool cancelled = false;
  bool timed_out = false;
  bool connected = false;
  // Time of the last moved byte; on_transfer_info measures idleness from here.
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;

  bool deliver_headers(std::int32_t status) {
    delivered = true;
    if (exchange->on_headers && !exchange->on_headers(status, content_length)) {
      sink_refused = true;
      return false;
    }
    return true;
  }
};

// libcurl calls this once for each header line. Returning length continues; another value makes
// the transfer fail, which is how a refusal by on_headers stops it before the body.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::size_t length = size * count;
  std::string line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (starts_with(line, "HTTP/")) {
    // A new response begins (after a 100 Continue, say).
    hop.has_location = false;
    // Without the reset, a length from an interim response would be reported for the real one.
    hop.content_length.reset();
    return length;
  }
  if (!line.empty()) {
    auto colon = line.find(':');
    if (colon == std::string::npos) return length;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    // For a value of nothing but blanks the search yields npos, and the erase empties it.
    value.erase(0, value.find_first_not_of(" \t"));
    if (name == "location") hop.has_location = true;
    if (name == "content-length") {
      std::uint64_t total = 0;
      bool digits = !value.empty() && value.size() <= 20;
      for (char c : value) {
        if (c < '0' || c > '9') {
          digits = false;
          break;
        }
        total = total * 10 + static_cast<std::uint64_t>(c - '0');
      }
      // A value that is empty, too long or not all digits leaves the length unset, so the caller
      // sees it as unknown. "42" builds up as 4, then 4 * 10 + 2.
      if (digits) hop.content_length = total;
    }
    return length;
  }
  // The blank line ends one response's headers.
  long status = 0;
  curl_easy_getinfo(hop.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return length;  // interim response; the real one follows
  hop.headers_done = true;
  // Without a Location there is nowhere to go, so such a 3xx is delivered at once like any other
  // status.
  if (is_redirect_status(status) && hop.has_location) {
    hop.held = true;
    return length;
  }
  return hop.deliver_headers(static_cast<std::int32_t>(status)) ? length : 0;
}

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::size_t length = size * count;
  // Checked for each chunk as well as in on_transfer_info, so a fast transfer stops before more
  // data reaches the caller.
  if (hop.exchange->cancel && hop.exchange->cancel->load()) {
    hop.cancelled = true;
    return 0;
  }
  if (hop.held) {
    std::size_t room = max_held_body - std::min(max_held_body, hop.held_body.size());
    hop.held_body.append(data, std::min(room, length));
    // The full length is reported even when part was dropped. A smaller count would fail the
    // transfer, and run_exchange follows a redirect only after CURLE_OK.
    return length;
  }
  if (hop.exchange->on_body && !hop.exchange->on_body(data, length)) {
    hop.sink_refused = true;
    return 0;
  }
  return length;
}

// Also the idle watch: curl calls it at least once a second while a transfer waits.
int on_transfer_info(void* user, curl_off_t, curl_off_t down, curl_off_t up_total, curl_off_t up) {
  auto& hop = *static_cast<Hop*>(user);
  if (hop.exchange->cancel && hop.exchange->cancel->load()) {
    hop.cancelled = true;
    return 1;
  }
  auto now = Clock::now();
  if (!hop.connected) {
    // Until connected, curl's own connect time-out governs.
    curl_off_t connect_time = 0;
    curl_easy_getinfo(hop.curl, CURLINFO_CONNECT_TIME_T, &connect_time);
    if (connect_time <= 0) return 0;
    hop.connected = true;
    // The idle clock starts at the connection, so time spent resolving and connecting does not
    // count against send_ms or receive_ms.
    hop.last_activity = now;
    hop.last_down = down;
    hop.last_up = up;
    return 0;
  }
  if (down != hop.last_down || up != hop.last_up) {
    hop.last_activity = now;
    hop.last_down = down;
    hop.last_up = up;
    return 0;
  }
  const Timeouts& limits = hop.exchange->timeouts;
  // Bytes of the request body still to go select the send limit. A GET has 0 of 0 sent, so it
  // falls under receive_ms from the start.
  int limit_ms = up < up_total ? limits.send_ms : limits.receive_ms;
  if (now - hop.last_activity > std::chrono::milliseconds(limit_ms)) {
    hop.timed_out = true;
    return 1;
  }
  return 0;
}

}  // namespace

// Queue workers and the updater's thread may get here together; call_once lets one of them
// initialise libcurl while the others wait.
void ensure_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// From http a redirect may go to http or https, from https to https alone. A target without a
// scheme, or with another one, is refused.
bool redirect_allowed(const std::string& from, const std::string& to) {
  std::string target = scheme_of(to);
  if (target != "http" && target != "https") return false;
  return !(scheme_of(from) == "https" && target == "http");
}

// Each pass of the loop is one request with its own handle and Hop. The caller's callbacks see
// just the final answer: a redirect's headers and body are held back until it is known whether it
// is followed.
ExchangeResult run_exchange(const Exchange& exchange) {
  ensure_curl();
  ExchangeResult result;
  std::string url = exchange.url;
  bool post = !exchange.body.empty();
  // One deadline covers all hops. With total_ms at 60000 and a first hop of 45000 ms, the second
  // gets the 15000 left.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(exchange.timeouts.total_ms);

  for (int hop_number = 0;; ++hop_number) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A zero must not reach CURLOPT_TIMEOUT_MS below, where libcurl reads it as no limit.
    if (left <= 0) {
      result.code = CURLE_OPERATION_TIMEDOUT;
      return result;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
      result.code = CURLE_FAILED_INIT;
      return result;
    }
    Hop hop;
    hop.exchange = &exchange;
    hop.curl = curl;

    // Only the headers the caller asked for: curl's own defaults are switched off.
    curl_slist* headers = nullptr;
    // A header name with nothing after the colon tells libcurl to leave that header out.
    // curl_slist_append copies the text, so the temporary string may go.
    headers = curl_slist_append(headers, exchange.accept.empty() ? "Accept:" : ("Accept: " + exchange.accept).c_str());
    headers = curl_slist_append(headers, "Expect:");
    if (post) {
      headers = curl_slist_append(headers, exchange.content_type.empty()
                                               ? "Content-Type:"
                                               : ("Content-Type: " + exchange.content_type).c_str());
    }

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would not work with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_bundle().empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_bundle().c_str());
    // Otherwise a proxy's reply to CONNECT would reach on_header_line and pass for the server's
    // answer.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, exchange.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(exchange.timeouts.resolve_ms) + exchange.timeouts.connect_ms);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    if (post) {
      // The explicit size lets a body contain zero bytes. CURLOPT_POSTFIELDS keeps the pointer
      // without copying, so exchange.body must stay unchanged until the transfer ends.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, exchange.body.data());
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
    // libcurl calls the transfer-info function only with this at 0; cancelling and the idle limits
    // depend on it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_transfer_info);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hop);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t connect_time = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect_time);
    std::string next;
    if (code == CURLE_OK && hop.held) {
      char* target = nullptr;
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target);
      // The string belongs to the handle, so it is copied before the cleanup below.
      if (target != nullptr) next = target;
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    result.code = code;
    // An abort from on_transfer_info comes back as a callback abort; this makes an idle time-out
    // look the same as one of libcurl's own.
    if (hop.timed_out) result.code = CURLE_OPERATION_TIMEDOUT;
    result.cancelled = hop.cancelled;
    result.sink_refused = hop.sink_refused;
    // A quick exchange can end before on_transfer_info has noticed the connection, so the connect
    // time is consulted too.
    result.connected = hop.connected || connect_time > 0;
    result.headers_done = hop.headers_done;
    result.status = hop.headers_done ? static_cast<std::int32_t>(status) : 0;
    // Either the answer has already gone to the callbacks or the transfer failed; a redirect is
    // considered only when its whole response arrived.
    if (!hop.held || code != CURLE_OK) return result;

    const bool plain_http_refused =
        exchange.plain_http_loopback_only && scheme_of(next) == "http" && !is_loopback_url(next);
    if (!next.empty() && hop_number < max_redirects && redirect_allowed(url, next) && !plain_http_refused) {
      // A POST answered by 301, 302 or 303 continues as a GET, as browsers do.
      if (status != 307 && status != 308) post = false;
      // The next hop is judged against this address, so after a step up to https a later step back
      // to http is refused.
      url = next;
      continue;
    }
    // Not followed: the 3xx answer is the response.
    if (hop.deliver_headers(result.status) && exchange.on_body && !hop.held_body.empty() &&
        !exchange.on_body(hop.held_body.data(), hop.held_body.size())) {
      hop.sink_refused = true;
    }
    // Copied again because the delivery just above may have set it. The code stays CURLE_OK in
    // that case, so a caller has to look at sink_refused or at its own flags.
    result.sink_refused = hop.sink_refused;
    return result;
  }
}

}  // namespace quillmere::http::detail
