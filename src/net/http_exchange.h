// One HTTP exchange over libcurl, shared by the queue and the blocking downloads: follows
// redirects itself (never from https to http), applies the time-outs and streams the final
// response's body to a sink.
#pragma once

#include "net/http.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::http::detail {

// Calls curl_global_init once per process, before any thread uses curl.
void ensure_curl();

struct Exchange {
  std::string url;
  std::string_view body;     // non-empty: POST (not copied: it may hold a password)
  std::string content_type;  // POST only
  std::string user_agent;
  std::string accept;  // empty: no Accept header
  Timeouts timeouts = request_timeouts;
  const std::atomic<bool>* cancel = nullptr;
  bool plain_http_loopback_only = false;  // a redirect to http:// is followed only to the loopback host
  // Called once the final response's headers are in; returning false aborts the exchange.
  std::function<bool(std::int32_t status, std::optional<std::uint64_t> content_length)> on_headers;
  // Called with each piece of the final response's body; returning false aborts.
  std::function<bool(const char* data, std::size_t size)> on_body;
};

struct ExchangeResult {
  CURLcode code = CURLE_OK;   // CURLE_OPERATION_TIMEDOUT also for our own idle time-out
  std::int32_t status = 0;    // status of the final response; 0 when none arrived
  bool headers_done = false;  // the final response's headers arrived
  bool connected = false;     // a connection to the last server was made
  bool sink_refused = false;  // on_headers or on_body returned false
  bool cancelled = false;
};

ExchangeResult run_exchange(const Exchange& exchange);

// True when a redirect from `from` to `to` may be followed: http and https only, and never
// from https down to http.
bool redirect_allowed(const std::string& from, const std::string& to);

}  // namespace quillmere::http::detail
