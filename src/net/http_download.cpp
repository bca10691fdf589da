// Blocking downloads for the updater: streamed to disk through one 64 KiB buffer, with
// progress, cancellation and messages a user can act on.
#include "base/file_io.h"
#include "net/http.h"
#include "net/http_exchange.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <system_error>

namespace quillmere::http {
namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The URL part as text, or empty when the URL has none or does not parse.
std::string url_part(const std::string& url, CURLUPart which) {
  std::string text;
  CURLU* parts = curl_url();
  if (parts == nullptr) return text;
  char* value = nullptr;
  if (curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parts, which, &value, 0) == CURLUE_OK && value != nullptr) {
    text = value;
    // curl_url_get allocates the string it returns, so it is copied into text and then released
    // with curl_free.
    curl_free(value);
  }
  curl_url_cleanup(parts);
  return text;
}

// Tells whether libcurl can parse the address at all, so that download_file can report a bad one
// before any connection is tried.
bool splits(const std::string& url) {
  CURLU* parts = curl_url();
  if (parts == nullptr) return false;
  bool ok = curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  curl_url_cleanup(parts);
  return ok;
}

bool is_tls_failure(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED: return true;
    default: return false;
  }
}

// The message for an exchange that ended without a whole answer.
std::string failure_text(const detail::ExchangeResult& result) {
  CURLcode code = result.code;
  if (code == CURLE_OPERATION_TIMEDOUT) return "The update server took too long to answer.";
  if (code == CURLE_PARTIAL_FILE)
    return "The connection to the update server broke off before the download was complete.";
  if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT)
    return "Couldn't reach the update server. Check your internet connection.";
  if (is_tls_failure(code)) return "The secure connection to the update server failed.";
  // The furthest stage reached is tested first, because an exchange that has its headers is also
  // connected. A receive error (56) after the headers gives "Download failed (read, error 56).".
  const char* step = code == CURLE_FAILED_INIT ? "open"
                     : result.headers_done     ? "read"
                     : result.connected        ? "send"
                                               : "connect";
  return std::string("Download failed (") + step + ", error " + std::to_string(static_cast<int>(code)) + ").";
}

// Returns false in every case, so a caller can store the message and leave in one statement.
bool fail(std::string* error_text, std::string text) {
  if (error_text != nullptr) *error_text = std::move(text);
  return false;
}

}  // namespace

bool is_loopback_url(const std::string& url) {
  detail::ensure_curl();
  std::string scheme = url_part(url, CURLUPART_SCHEME);
  std::string host = url_part(url, CURLUPART_HOST);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return false;
  // libcurl keeps the square brackets around an IPv6 host, hence "[::1]" and not "::1".
  if (host == "localhost" || host == "[::1]") return true;
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// The callbacks below record why they stopped the exchange in the local flags, and the code after
// run_exchange turns the first matching reason into a message. A 200 answer with no body still
// succeeds with an empty file, since the file is opened when the headers arrive.
bool download_file(const std::string& url, const std::filesystem::path& path, const DownloadOptions& options,
                   std::string* error_text) {
  bool allowed =
      starts_with(url, "https://") || (options.allow_http && starts_with(url, "http://") && is_loopback_url(url));
  if (!allowed) return fail(error_text, "Refusing to download from a non-HTTPS address.");
  std::error_code ignored;
  // An older file at path goes first, so that a failed download cannot leave it behind to be taken
  // for the new one. An address refused above leaves it in place.
  std::filesystem::remove(path, ignored);
  detail::ensure_curl();
  if (!splits(url)) return fail(error_text, "Bad download address.");

  std::FILE* file = nullptr;
  bool write_failed = false;
  bool too_large = false;
  std::int32_t status = 0;
  std::uint64_t received = 0;
  // Used for progress reports alone; the size limit is max_bytes, whatever total says.
  std::uint64_t total = options.expected_size;

  detail::Exchange exchange;
  exchange.url = url;
  exchange.user_agent = options.user_agent;
  exchange.accept = options.accept;
  exchange.timeouts = options.timeouts;
  exchange.cancel = options.cancel;
  exchange.plain_http_loopback_only = true;
  exchange.on_headers = [&](std::int32_t answer, std::optional<std::uint64_t> content_length) {
    status = answer;
    if (status != 200) return false;  // nothing is written for any other answer
    if (content_length) total = *content_length;
    // A declared length over the limit is refused before the file is created; on_body catches
    // answers that declare none.
    if (content_length && *content_length > options.max_bytes) {
      too_large = true;
      return false;
    }
    file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      write_failed = true;
      return false;
    }
    return true;
  };
  exchange.on_body = [&](const char* data, std::size_t size) {
    // received never passes max_bytes, so the subtraction cannot wrap, as a sum of received and
    // size might. With a limit of 100 and 90 received, a chunk of 10 is taken and one of 11 is
    // refused.
    if (size > options.max_bytes - received) {
      too_large = true;
      return false;
    }
    if (std::fwrite(data, 1, size, file) != size) {
      write_failed = true;
      return false;
    }
    received += size;
    if (options.progress) options.progress(received, total);
    return true;
  };
  detail::ExchangeResult result = detail::run_exchange(exchange);

  // fclose writes out what stdio still buffers, so a full disk may show up only here. It has to
  // come before the removals below and before success is reported.
  if (file != nullptr && std::fclose(file) != 0) write_failed = true;
  // These reasons are tested ahead of result.code, because a callback that stops the transfer also
  // makes libcurl return an error, and its generic text would hide the real cause.
  if (result.cancelled) {
    std::filesystem::remove(path, ignored);
    return fail(error_text, "Cancelled.");
  }
  if (too_large) {
    std::filesystem::remove(path, ignored);
    return fail(error_text, "The update server sent more than expected (over " + format_byte_count(options.max_bytes) +
                                "), so the transfer was stopped.");
  }
  if (write_failed) {
    // A part of the file on a full disk would keep the disk full (and the battery unwritable).
    std::filesystem::remove(path, ignored);
    return fail(error_text, "Couldn't write the download to disk.");
  }
  // Comes before the code test for the same reason: on_headers refuses such an answer, which can
  // leave an error code as well. No file was opened, so there is none to remove.
  if (result.headers_done && status != 200) {
    if (options.status_out != nullptr) *options.status_out = status;
    return fail(error_text, "The update server answered with HTTP " + std::to_string(status) + ".");
  }
  if (result.code != CURLE_OK) {
    std::filesystem::remove(path, ignored);  // a part of the file is no use to anyone
    return fail(error_text, failure_text(result));
  }
  return true;
}

bool fetch_text(const std::string& url, std::string& out_text, const DownloadOptions& options,
                std::string* error_text) {
  // The random number in the name keeps fetches that run at the same time from sharing a temporary
  // file.
  std::random_device random;
  std::error_code ignored;
  auto temporary = std::filesystem::temp_directory_path(ignored) /
                   ("quillmere-http-" + std::to_string(static_cast<std::uint32_t>(random())) + ".tmp");
  // The copy keeps the limits, time-outs and cancel flag of the caller and drops the progress
  // callback.
  DownloadOptions quiet = options;
  quiet.progress = nullptr;
  bool ok = download_file(url, temporary, quiet, error_text);
  if (ok) {
    std::FILE* file = std::fopen(temporary.c_str(), "rb");
    // Cleared only after a successful download, so a failed one leaves the caller's text as it
    // was.
    out_text.clear();
    if (file == nullptr) {
      ok = fail(error_text, "Couldn't write the download to disk.");
    } else {
      char buffer[65536];
      std::size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out_text.append(buffer, got);
      std::fclose(file);
    }
  }
  std::filesystem::remove(temporary, ignored);
  return ok;
}

}  // namespace quillmere::http
