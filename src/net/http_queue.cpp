// The request queue: at most three detached workers perform requests; http::poll hands the
// finished ones to their callbacks on the polling thread.
#include "net/http.h"
#include "net/http_exchange.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmere::http {
namespace {

constexpr int max_workers = 3;

struct Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::unique_ptr<Request>> waiting;
  std::vector<std::unique_ptr<Request>> finished;
  std::string user_agent = "Quillmere";
  Timeouts timeouts = request_timeouts;
  int workers_started = 0;
  int workers_idle = 0;
  std::size_t pending = 0;
};

// Created on first use and never destroyed: detached workers may still wait on it at exit.
Queue& queue() {
  static Queue* instance = new Queue;
  return *instance;
}

void worker_loop() {
  Queue& q = queue();
  for (;;) {
    std::unique_ptr<Request> request;
    std::string user_agent;
    {
      std::unique_lock lock(q.mutex);
      ++q.workers_idle;
      q.wake.wait(lock, [&] { return !q.waiting.empty(); });
      --q.workers_idle;
      request = std::move(q.waiting.front());
      q.waiting.pop_front();
      user_agent = q.user_agent;
    }
    perform(*request, user_agent);
    std::lock_guard lock(q.mutex);
    q.finished.push_back(std::move(request));
  }
}

// Characters of a UTF-8 text counted as UTF-16 units.
std::size_t utf16_length(const std::string& text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++units;  // a lead byte or ASCII
    if ((c & 0xF8) == 0xF0) ++units;  // four-byte sequences need a surrogate pair
  }
  return units;
}

std::string url_part(CURLU* parts, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(parts, which, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string result(text);
  curl_free(text);
  return result;
}

// The address splits into scheme, host, path and extra part, each within the sizes that the
// request code has always allowed (host 255, path and query 4095 UTF-16 units).
bool url_fits(const std::string& url) {
  CURLU* parts = curl_url();
  if (parts == nullptr) return false;
  bool ok = curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  if (ok) {
    std::string scheme = url_part(parts, CURLUPART_SCHEME);
    std::string host = url_part(parts, CURLUPART_HOST);
    std::string path = url_part(parts, CURLUPART_PATH);
    std::string query = url_part(parts, CURLUPART_QUERY);
    std::string fragment = url_part(parts, CURLUPART_FRAGMENT);
    std::string extra = (query.empty() ? "" : "?" + query) + (fragment.empty() ? "" : "#" + fragment);
    ok = (scheme == "http" || scheme == "https") && !host.empty() && utf16_length(host) <= 255 &&
         utf16_length(path) <= 4095 && utf16_length(extra) <= 4095;
  }
  curl_url_cleanup(parts);
  return ok;
}

}  // namespace

void submit(std::string url, std::string body, std::string content_type, Callback on_done) {
  auto request = std::make_unique<Request>();
  request->url = std::move(url);
  request->body = std::move(body);
  request->content_type = std::move(content_type);
  request->on_done = std::move(on_done);
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  ++q.pending;
  q.waiting.push_back(std::move(request));
  if (q.workers_idle == 0 && q.workers_started < max_workers) {
    ++q.workers_started;
    std::thread(worker_loop).detach();  // a failure to start throws std::system_error
  }
  q.wake.notify_one();
}

void poll() {
  Queue& q = queue();
  std::vector<std::unique_ptr<Request>> done;
  {
    std::lock_guard lock(q.mutex);
    done.swap(q.finished);
  }
  for (auto& request : done) {
    {
      std::lock_guard lock(q.mutex);
      --q.pending;
    }
    if (request->on_done) {
      Response response;
      response.status = request->status;
      response.body = std::move(request->response_body);
      response.error = std::move(request->error);
      request->on_done(std::move(response));
    }
    // Request bodies carry passwords and sign-in tokens: nothing of them stays in freed memory.
    std::fill(request->body.begin(), request->body.end(), '\0');
  }
}

std::size_t pending() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.pending;
}

void set_user_agent(std::string text) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.user_agent = std::move(text);
}

void set_request_timeouts(Timeouts timeouts) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.timeouts = timeouts;
}

bool has_backend() { return true; }

void perform(Request& request, const std::string& user_agent) {
  request.status = 0;
  request.response_body.clear();
  request.error.clear();
  detail::ensure_curl();
  if (!url_fits(request.url)) {
    request.error = "Bad URL";
    return;
  }
  detail::Exchange exchange;
  exchange.url = request.url;
  exchange.body = request.body;
  exchange.content_type = request.content_type;
  exchange.user_agent = user_agent;
  {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    exchange.timeouts = q.timeouts;
  }
  bool too_large = false;
  exchange.on_body = [&](const char* data, std::size_t size) {
    if (size > max_response_bytes - request.response_body.size()) {
      too_large = true;
      return false;
    }
    request.response_body.append(data, size);
    return true;
  };
  detail::ExchangeResult result = detail::run_exchange(exchange);
  if (too_large) {
    request.response_body.clear();
    request.error = "The server's answer was too large";
    return;
  }
  if (result.code == CURLE_OK) {
    request.status = result.status;
    return;
  }
  // No complete answer. A body cut short is not passed off as the whole answer: the caller
  // sees no status and may retry.
  request.status = 0;
  request.error = "Could not reach the server (curl error " + std::to_string(static_cast<int>(result.code)) + ")";
}

}  // namespace quillmere::http
