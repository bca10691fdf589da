// The program's HTTP client, over libcurl. Two styles:
// - a request queue served by at most three worker threads, whose callbacks run on the thread
//   that calls http::poll (the main thread, once per frame): the achievements client uses it;
// - the blocking calls download_file and fetch_text, which the updater runs on its own thread.
// TLS certificates are always verified against the system's certificate store.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace quillmere::http {

// What a request's callback receives.
struct Response {
  std::int32_t status = 0;  // HTTP status; 0 when no (complete) response arrived
  std::string body;         // kept for every status, 4xx and 5xx included
  std::string error;        // empty unless the request failed before a status arrived
};

using Callback = std::function<void(Response)>;

// One queued request; owned by the queue from submit until its callback has run.
struct Request {
  std::string url;
  std::string body;          // non-empty makes the request a POST
  std::string content_type;  // sent only with a POST
  Callback on_done;          // may be empty
  std::int32_t status = 0;
  std::string response_body;
  std::string error;
};

// How long each phase may take. Name resolution and connecting together are bounded by
// resolve_ms + connect_ms; once connected, a transfer that moves no byte for send_ms (while the
// request body goes out) or receive_ms (afterwards) is given up as timed out. total_ms bounds the
// whole exchange, redirects included, so a server that sends a byte now and then cannot hold it open.
struct Timeouts {
  int resolve_ms;
  int connect_ms;
  int send_ms;
  int receive_ms;
  int total_ms = 60000;
};
inline constexpr Timeouts request_timeouts{10000, 10000, 20000, 30000, 60000};
// A release asset of a few megabytes, over a slow line.
inline constexpr Timeouts download_timeouts{20000, 20000, 30000, 60000, 30 * 60000};
// A short reply fetched with the blocking calls: the release check, a checksum file.
inline constexpr Timeouts reply_timeouts{20000, 20000, 30000, 60000, 120000};

// The most a queued request's answer may be; the achievements server's are far smaller.
inline constexpr std::size_t max_response_bytes = std::size_t(16) << 20;

struct DownloadOptions {
  std::string user_agent;
  std::string accept;                         // empty: no Accept header
  bool allow_http = false;                    // true: http:// is fetched too, from the loopback host only
  const std::atomic<bool>* cancel = nullptr;  // true stops the download
  std::function<void(std::uint64_t received, std::uint64_t total)> progress;
  std::uint64_t expected_size = 0;     // the total reported without a Content-Length
  std::int32_t* status_out = nullptr;  // receives the status when it is not 200
  Timeouts timeouts = download_timeouts;
  std::uint64_t max_bytes = std::uint64_t(256) << 20;  // a longer answer is stopped and refused
};

// Queues a request; never blocks on the network.
void submit(std::string url, std::string body, std::string content_type, Callback on_done);
// Runs the callbacks of every request finished so far, in order of completion.
void poll();
// Requests submitted whose callbacks have not run yet.
std::size_t pending();
// The User-Agent of requests that a worker starts from now on (initially "Quillmere").
void set_user_agent(std::string text);
// Time-outs of queued requests started from now on (tests shorten them).
void set_request_timeouts(Timeouts timeouts);
// Whether this build can make HTTP requests at all.
bool has_backend();

// The blocking exchange behind the queue: fills status, response_body and error.
void perform(Request& request, const std::string& user_agent);

// True for an http:// or https:// URL whose host is the loopback: localhost, 127.0.0.0/8 or ::1. The
// URL is parsed, so "http://127.0.0.1.example/" or "http://127.0.0.1@example/" are not.
bool is_loopback_url(const std::string& url);

// Fetches url with GET into the file at path. On failure returns false and stores a
// user-facing message in error_text (when given).
bool download_file(const std::string& url, const std::filesystem::path& path, const DownloadOptions& options,
                   std::string* error_text);
// Fetches url into out_text by way of a temporary file that is always removed.
bool fetch_text(const std::string& url, std::string& out_text, const DownloadOptions& options, std::string* error_text);

}  // namespace quillmere::http
