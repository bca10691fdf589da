// The request queue against a local server: methods and headers, statuses, redirects,
// refused addresses, time-outs, cut-off answers and the order of callbacks.
#include "http_test_support.h"
#include "net/http.h"
#include "net/http_exchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace quillmere::http {
namespace {

using quillmere::test::LocalServer;

// Fixture for the tests that need a server. The queue's functions are free functions without a
// queue object, so settings such as the time-outs outlast a test unless they are put back.
class HttpQueue : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite, so the tests share one server
  // process. SetUp checks it before each test, and a failed ASSERT there skips the test body.
  static void SetUpTestSuite() { server = new LocalServer(test::http_server_command()); }
  static void TearDownTestSuite() { delete server; }
  void SetUp() override { ASSERT_TRUE(server->running()); }
  // Runs even after a failed ASSERT in the test body, so the short time-outs some tests set don't
  // reach the next one.
  void TearDown() override { set_request_timeouts(request_timeouts); }

  // Submits one request and polls until its callback ran.
  static Response fetch(const std::string& url, std::string body = {}, std::string content_type = {}) {
    Response answer;
    bool done = false;
    // The callback runs inside poll, on the thread that calls it, so done and answer need no lock.
    submit(url, std::move(body), std::move(content_type), [&](Response response) {
      answer = std::move(response);
      done = true;
    });
    // The 20-second limit turns a callback that never comes into a failed expectation instead of a
    // hanging test program.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(done) << url;
    return answer;
  }

  static LocalServer* server;
};
LocalServer* HttpQueue::server = nullptr;

TEST_F(HttpQueue, EmptyBodyIsAGetWithoutContentTypeOrAddedHeaders) {
  // A content type is passed along with the empty body to show that the body alone chooses GET and
  // that the type is then dropped. Curl adds an Accept header by itself, so accept=None also shows
  // that it was held back.
  Response response = fetch(server->url("/echo"), "", "text/plain");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.error, "");
  EXPECT_NE(response.body.find("method=GET\ncontent-type=None\naccept=None\n"), std::string::npos) << response.body;
}

TEST_F(HttpQueue, BodyMakesAPostWithItsContentType) {
  Response response = fetch(server->url("/echo"), "r=login&u=me", "application/x-www-form-urlencoded");
  EXPECT_EQ(response.status, 200);
  EXPECT_NE(response.body.find("method=POST\ncontent-type=application/x-www-form-urlencoded\n"), std::string::npos);
  EXPECT_NE(response.body.find("body=r=login&u=me"), std::string::npos);
}

TEST_F(HttpQueue, ErrorStatusKeepsTheBodyAndNoErrorText) {
  // An HTTP error is still a complete answer. Status 0 with an error text is kept for requests
  // that got no usable answer.
  for (int code : {404, 500}) {
    Response response = fetch(server->url("/status/" + std::to_string(code)));
    EXPECT_EQ(response.status, code);
    EXPECT_EQ(response.body, "answer " + std::to_string(code));
    EXPECT_EQ(response.error, "");
  }
}

TEST_F(HttpQueue, AddressesThatDoNotSplitAreBadUrls) {
  std::string base = server->url("");
  // The long addresses sit just past the limits: a host of 256 letters, a path of 4096 characters
  // counting its slash, and a query of 4095 letters after the question mark. The last check uses a
  // path of 4095 characters, and its 404 proves that the request reached the server.
  for (const std::string& url :
       {std::string("not an address"), std::string("ftp://127.0.0.1/file"), "http://" + std::string(256, 'h') + "/",
        base + "/" + std::string(4095, 'p'), base + "/?" + std::string(4095, 'q')}) {
    Response response = fetch(url);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, "Bad URL") << url.substr(0, 40);
  }
  // Just within the limits still goes out.
  EXPECT_EQ(fetch(base + "/" + std::string(4094, 'p')).status, 404);
}

TEST_F(HttpQueue, NobodyListeningGivesStatusZeroAndTheReason) {
  // The port was free a moment ago, so the connection is refused. Curl's code 7 means that it
  // could not connect.
  Response response = fetch("http://127.0.0.1:" + std::to_string(test::closed_port()) + "/ok");
  EXPECT_EQ(response.status, 0);
  EXPECT_EQ(response.error, "Could not reach the server (curl error 7)");
}

TEST_F(HttpQueue, RedirectsAreFollowedAndAPostBecomesAGetAfter303) {
  EXPECT_EQ(fetch(server->url("/chain/3")).body, "end of chain");
  // The body makes this a POST. A 303 tells the client to fetch the new address with GET, so the
  // echo page must report GET.
  Response response = fetch(server->url("/redirect?code=303&to=/echo"), "payload", "text/plain");
  EXPECT_EQ(response.status, 200);
  EXPECT_NE(response.body.find("method=GET"), std::string::npos);
}

TEST_F(HttpQueue, RedirectToAnotherSchemeIsNotFollowed) {
  // The redirect itself becomes the result, with its own status and body, instead of an error.
  Response response = fetch(server->url("/redirect?code=302&to=ftp://127.0.0.1/x"));
  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(response.body, "moved");
}

TEST(HttpRedirectRule, NeverFromHttpsToHttp) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  // The upper-case row shows that schemes are compared without regard to case. Going from http up
  // to https is allowed, while file and ftp are refused from either side.
  for (const Case& c : {Case{"https://a/", "https://b/", true}, Case{"http://a/", "https://b/", true},
                        Case{"http://a/", "http://b/", true}, Case{"https://a/", "http://b/", false},
                        Case{"HTTPS://a/", "HTTP://b/", false}, Case{"http://a/", "file:///etc/passwd", false},
                        Case{"https://a/", "ftp://b/", false}}) {
    EXPECT_EQ(detail::redirect_allowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
  }
}

TEST_F(HttpQueue, SilentServerTimesOut) {
  // The page is asked to wait 4000 ms, far longer than these limits, so the time-out must come
  // first. Curl reports it as code 28.
  set_request_timeouts({1000, 1000, 1000, 300});
  Response response = fetch(server->url("/slow?ms=4000"));
  EXPECT_EQ(response.status, 0);
  EXPECT_EQ(response.error, "Could not reach the server (curl error 28)");
}

TEST_F(HttpQueue, AnswerCutShortIsNotPassedOffAsWhole) {
  Response response = fetch(server->url("/cut"));
  EXPECT_EQ(response.status, 0);
  // Curl's code 18 means that fewer bytes came than were announced.
  EXPECT_EQ(response.error, "Could not reach the server (curl error 18)");
}

TEST_F(HttpQueue, LargeBodyArrivesWhole) {
  Response response = fetch(server->url("/big?n=5000000"));
  EXPECT_EQ(response.status, 200);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both five-million-byte strings on a
  // failure.
  EXPECT_TRUE(response.body == test::server_pattern(5000000));
}

TEST_F(HttpQueue, TricklingAndOversizedAnswersAreCutOff) {
  // The drip sends something every 200 ms, so the idle limit of 1000 is never reached and only the
  // fifth value, 1500, can end the request.
  set_request_timeouts({1000, 1000, 1000, 1000, 1500});
  Response slow = fetch(server->url("/drip?n=100&ms=200"));  // 20 s in all, never idle for 1 s
  EXPECT_EQ(slow.status, 0);
  EXPECT_EQ(slow.error, "Could not reach the server (curl error 28)");
  // Put back before the large download, which could otherwise run into the 1500 limit and fail
  // with code 28 instead of the size message.
  set_request_timeouts(request_timeouts);
  Response huge = fetch(server->url("/nolength?n=" + std::to_string(max_response_bytes + 1)));
  EXPECT_EQ(huge.status, 0);
  EXPECT_EQ(huge.error, "The server's answer was too large");
  EXPECT_TRUE(huge.body.empty());
}

TEST_F(HttpQueue, TlsWithAnUntrustedCertificateFails) {
  LocalServer& tls = test::untrusted_tls_server();
  ASSERT_TRUE(tls.running());
  Response response = fetch(tls.url("/ok", "https"));
  EXPECT_EQ(response.status, 0);
  // Curl's code 60 means that the server's certificate could not be verified.
  EXPECT_EQ(response.error, "Could not reach the server (curl error 60)");
}

TEST_F(HttpQueue, PendingCountsUntilTheCallbackRanAndCallbacksRunOnPoll) {
  set_user_agent("Quillmere/test");
  std::vector<std::string> answers;
  // The checks count from this value rather than from zero, so a request still pending from
  // elsewhere doesn't upset them.
  std::size_t before = pending();
  for (int i = 0; i < 5; ++i) {
    submit(server->url("/echo"), "", "", [&](Response response) { answers.push_back(response.body); });
  }
  EXPECT_EQ(pending(), before + 5);
  // Finished work waits for poll.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(pending(), before + 5);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pending() > before && std::chrono::steady_clock::now() < deadline) poll();
  ASSERT_EQ(answers.size(), 5u);
  for (const auto& body : answers) EXPECT_NE(body.find("user-agent=Quillmere/test"), std::string::npos);
  // TearDown restores only the time-outs, so the user agent has to be put back here.
  set_user_agent("Quillmere");
}

TEST_F(HttpQueue, CallbackMaySubmitAnotherRequest) {
  std::string second;
  bool done = false;
  // The inner submit runs while poll is still delivering the outer answer, so the queue must
  // accept new work in the middle of a callback. Only the inner callback sets done, which keeps
  // the loop polling for the second answer.
  submit(server->url("/ok"), "", "", [&](Response) {
    submit(server->url("/chain/0"), "", "", [&](Response response) {
      second = response.body;
      done = true;
    });
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) poll();
  EXPECT_EQ(second, "end of chain");
}

}  // namespace
}  // namespace quillmere::http
