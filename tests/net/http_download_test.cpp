// Blocking downloads against a local server: the scheme rule, statuses, streaming with
// progress, cancellation, time-outs, cut-off answers and the messages users see.
#include "http_test_support.h"
#include "net/http.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace quillmere::http {
namespace {

using quillmere::test::LocalServer;
namespace fs = std::filesystem;

// One server is shared by the whole suite, while googletest builds a new fixture object for each
// test. Changes to `options` or `target` therefore never reach the next test.
class HttpDownload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new LocalServer(test::http_server_command()); }
  static void TearDownTestSuite() { delete server; }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a server that did not start is
    // reported here and not as a row of download errors.
    ASSERT_TRUE(server->running());
    folder = test::fresh_folder();
    target = folder / "asset.bin";
    options.allow_http = true;  // the local server speaks plain HTTP
    options.user_agent = "Quillmere-test";
  }

  // Returns the error text, with "" for success. It also checks on every call that the returned
  // bool and the text agree: true must come with an empty error, false with a message.
  std::string download(const std::string& url) {
    std::string error;
    bool ok = download_file(url, target, options, &error);
    EXPECT_EQ(ok, error.empty()) << error;
    return error;
  }

  static LocalServer* server;
  fs::path folder;
  fs::path target;
  DownloadOptions options;
};
LocalServer* HttpDownload::server = nullptr;

TEST_F(HttpDownload, SchemeRuleRefusesBeforeTouchingTheFile) {
  // The old content shows that a refusal comes before the target is opened, as opening it for
  // writing would have emptied it.
  test::write_text(target, "previous");
  struct Case {
    std::string url;
    bool allow_http;
  };
  for (const Case& c : {Case{server->url("/ok"), false}, Case{"ftp://127.0.0.1/x", true},
                        Case{"file:///etc/hostname", true}, Case{"HTTPS://127.0.0.1/x", true}}) {
    options.allow_http = c.allow_http;
    EXPECT_EQ(download(c.url), "Refusing to download from a non-HTTPS address.") << c.url;
  }
  EXPECT_EQ(test::read_text(target), "previous");
}

TEST_F(HttpDownload, StreamsALargeBodyWithProgressPerChunk) {
  std::uint64_t last = 0;
  std::uint64_t reported_total = 0;
  int calls = 0;
  // Each call must report new bytes, and at most 65536 of them, so a caller can rely on a count
  // that strictly grows.
  options.progress = [&](std::uint64_t received, std::uint64_t total) {
    EXPECT_GT(received, last);
    EXPECT_LE(received - last, 65536u);
    last = received;
    reported_total = total;
    ++calls;
  };
  options.expected_size = 1;  // the Content-Length wins
  EXPECT_EQ(download(server->url("/big?n=3000000")), "");
  EXPECT_EQ(last, 3000000u);
  EXPECT_EQ(reported_total, 3000000u);
  // 3000000 / 65536 is about 45.8, so chunks of at most that size need 46 calls or more.
  EXPECT_GE(calls, 46);
  EXPECT_TRUE(test::read_text(target) == test::server_pattern(3000000));
}

TEST_F(HttpDownload, WithoutContentLengthTheExpectedSizeIsTheTotal) {
  // Starts at 1 so that the 0 expected below can only come from the callback.
  std::uint64_t reported_total = 1;
  options.expected_size = 0;
  options.progress = [&](std::uint64_t, std::uint64_t total) { reported_total = total; };
  EXPECT_EQ(download(server->url("/nolength?n=200000")), "");
  EXPECT_EQ(reported_total, 0u);
  EXPECT_EQ(fs::file_size(target), 200000u);
}

TEST_F(HttpDownload, ErrorStatusReportsTheCodeAndCreatesNoFile) {
  std::int32_t status = 0;
  // The code is handed out even though the download fails, so a caller can tell a 404 from other
  // errors without reading the text.
  options.status_out = &status;
  EXPECT_EQ(download(server->url("/status/404")), "The update server answered with HTTP 404.");
  EXPECT_EQ(status, 404);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpDownload, FollowsRedirectsButNotToAnotherScheme) {
  EXPECT_EQ(download(server->url("/chain/4")), "");
  EXPECT_EQ(test::read_text(target), "end of chain");
  // A redirect to a scheme that is not allowed is not followed, so the 302 itself becomes the
  // final answer and is reported like any other error status.
  EXPECT_EQ(download(server->url("/redirect?to=ftp://127.0.0.1/x")), "The update server answered with HTTP 302.");
}

TEST_F(HttpDownload, SendsTheAcceptHeaderWhenAsked) {
  options.accept = "application/vnd.github+json";
  EXPECT_EQ(download(server->url("/echo")), "");
  std::string echoed = test::read_text(target);
  EXPECT_NE(echoed.find("accept=application/vnd.github+json"), std::string::npos);
  EXPECT_NE(echoed.find("user-agent=Quillmere-test"), std::string::npos);
}

TEST_F(HttpDownload, ServerClosingMidBodyLeavesNoFile) {
  EXPECT_EQ(download(server->url("/cut")),
            "The connection to the update server broke off before the download was complete.");
  EXPECT_FALSE(fs::exists(target));
}

// A byte every 200 ms is never idle for the 1 s idle limit; the whole exchange still ends at its
// overall limit (here 1.5 s, where the answer would take 20 s).
TEST_F(HttpDownload, TricklingServerMeetsTheOverallDeadline) {
  options.timeouts = {1000, 1000, 1000, 1000, 1500};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(download(server->url("/drip?n=100&ms=200")), "The update server took too long to answer.");
  // A loose bound that leaves room for a slow machine but is still well under the 20 s of the full
  // answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpDownload, AnswersLargerThanTheCapAreStopped) {
  // The cap is inclusive: exactly 1000 bytes pass and 1001 are refused.
  options.max_bytes = 1000;
  const std::string refused =
      "The update server sent more than expected (over 1000 bytes), so the transfer was stopped.";
  const struct {
    const char* path;
    std::string error;
  } cases[] = {
      {"/big?n=1000", ""},
      {"/big?n=1001", refused},       // the announced length already says so
      {"/nolength?n=1001", refused},  // no length: stopped as the bytes pass the cap
      {"/nolength?n=3000000", refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download(server->url(c.path)), c.error) << c.path;
    // The rows share one target. The file left by the first, successful row must be gone after the
    // second is refused, even though the announced length alone was enough to refuse it.
    EXPECT_EQ(fs::exists(target), c.error.empty()) << c.path;
  }
}

TEST_F(HttpDownload, PlainHttpOnlyFromTheLoopbackHost) {
  const std::string refused = "Refusing to download from a non-HTTPS address.";
  // Each address contains a loopback name, but as a subdomain label, as the user part before @ or
  // in the path. The host actually contacted would be evil.example.
  for (const char* url : {"http://127.0.0.1.evil.example/x", "http://localhost.evil.example/x",
                          "http://127.0.0.1@evil.example/x", "http://evil.example/127.0.0.1"})
    EXPECT_EQ(download(url), refused) << url;
  // A loopback server cannot send the client to plain http elsewhere either.
  EXPECT_EQ(download(server->url("/redirect?to=http://evil.example/x")), "The update server answered with HTTP 302.");
}

// Covers the host check by itself. The whole 127.x.x.x range, localhost in either case and ::1
// count, with or without a port. The scheme matters too: https is accepted, ftp is not, and text
// that does not parse as a URL gives false.
TEST(LoopbackUrl, OnlyTheParsedHostCounts) {
  const struct {
    const char* url;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1/", true},
      {"http://127.0.0.1:8080/latest", true},
      {"http://127.255.1.2/x", true},
      {"http://localhost/x", true},
      {"http://LOCALHOST:9/x", true},
      {"http://[::1]:8080/x", true},
      {"https://127.0.0.1/x", true},
      {"http://127.0.0.1.evil.example/", false},
      {"http://localhost.evil.example/", false},
      {"http://127.0.0.1@evil.example/", false},
      {"http://evil.example/?127.0.0.1", false},
      {"http://128.0.0.1/", false},
      {"http://[::2]/", false},
      {"ftp://127.0.0.1/", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_url(c.url), c.loopback) << c.url;
}

TEST_F(HttpDownload, StalledBodyTimesOutAndLeavesNoFile) {
  // The 300 ms limit is far below the server's 4000 ms pause, so the download must give up during
  // the stall.
  options.timeouts = {1000, 1000, 1000, 300};
  EXPECT_EQ(download(server->url("/stall?ms=4000")), "The update server took too long to answer.");
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpDownload, AFullDiskLeavesNoPartialFile) {
  // What was written before the disk filled up would otherwise keep it full.
  {
    // Lives only for this block, so writes work normally again before the folder is checked. The
    // body is far larger than the 100000 passed here, so the failure comes in the middle of the
    // transfer.
    const test::FailingWrites full_disk(100000);
    EXPECT_EQ(download(server->url("/big?n=3000000")), "Couldn't write the download to disk.");
  }
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpDownload, CancellingRemovesThePartialFile) {
  std::atomic<bool> cancel{false};
  options.cancel = &cancel;
  // Raises the flag from inside the transfer once 200000 of 3000000 bytes have arrived, so there
  // is a partial file to remove by then.
  options.progress = [&](std::uint64_t received, std::uint64_t) {
    if (received >= 200000) cancel = true;
  };
  EXPECT_EQ(download(server->url("/big?n=3000000")), "Cancelled.");
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpDownload, MessagesForUnreachableUntrustedAndUnwritable) {
  // Nothing listens on this port, so the connection itself fails.
  EXPECT_EQ(download("http://127.0.0.1:" + std::to_string(test::closed_port()) + "/x"),
            "Couldn't reach the update server. Check your internet connection.");
  LocalServer& tls = test::untrusted_tls_server();
  ASSERT_TRUE(tls.running());
  // With plain HTTP off, the https address still passes the scheme rule and the failure comes from
  // the certificate, which the client has no reason to trust.
  options.allow_http = false;
  EXPECT_EQ(download(tls.url("/ok", "https")), "The secure connection to the update server failed.");
  EXPECT_EQ(download("https://exa mple.com/"), "Bad download address.");
  options.allow_http = true;
  // The parent folder does not exist, so the target cannot be created although the server answers
  // properly.
  target = folder / "missing-folder" / "asset.bin";
  EXPECT_EQ(download(server->url("/ok")), "Couldn't write the download to disk.");
}

TEST_F(HttpDownload, FetchTextReadsTheBodyAndPassesErrorsThrough) {
  std::string text;
  std::string error;
  EXPECT_TRUE(fetch_text(server->url("/ok"), text, options, &error));
  EXPECT_EQ(text, "hello");
  // The message has the same form as for download_file. What `text` holds after a failure is not
  // checked, so callers should go by the returned bool.
  EXPECT_FALSE(fetch_text(server->url("/status/500"), text, options, &error));
  EXPECT_EQ(error, "The update server answered with HTTP 500.");
}

}  // namespace
}  // namespace quillmere::http
