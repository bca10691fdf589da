// Blocking downloads against a local server: the scheme rule, statuses, streaming with
// progress, cancellation, time-outs, cut-off answers and the messages users see.
#include "net/http.h"
#include "net/http_test_support.h"
#include "storage/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace quillmere::http {
namespace {

using quillmere::test::LocalServer;
namespace fs = std::filesystem;

class HttpDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new LocalServer(test::http_server_command()); }
    static void TearDownTestSuite() { delete server; }
    void SetUp() override {
        ASSERT_TRUE(server->running());
        folder = test::fresh_folder();
        target = folder / "asset.bin";
        options.allow_http = true;  // the local server speaks plain HTTP
        options.user_agent = "Quillmere-test";
    }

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
    EXPECT_GE(calls, 46);
    EXPECT_TRUE(test::read_text(target) == test::server_pattern(3000000));
}

TEST_F(HttpDownload, WithoutContentLengthTheExpectedSizeIsTheTotal) {
    std::uint64_t reported_total = 1;
    options.expected_size = 0;
    options.progress = [&](std::uint64_t, std::uint64_t total) { reported_total = total; };
    EXPECT_EQ(download(server->url("/nolength?n=200000")), "");
    EXPECT_EQ(reported_total, 0u);
    EXPECT_EQ(fs::file_size(target), 200000u);
}

TEST_F(HttpDownload, ErrorStatusReportsTheCodeAndCreatesNoFile) {
    std::int32_t status = 0;
    options.status_out = &status;
    EXPECT_EQ(download(server->url("/status/404")), "The update server answered with HTTP 404.");
    EXPECT_EQ(status, 404);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpDownload, FollowsRedirectsButNotToAnotherScheme) {
    EXPECT_EQ(download(server->url("/chain/4")), "");
    EXPECT_EQ(test::read_text(target), "end of chain");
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
    EXPECT_EQ(download(server->url("/cut")), "Download failed (read, error 18).");
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpDownload, StalledBodyTimesOutAndLeavesNoFile) {
    options.timeouts = {1000, 1000, 1000, 300};
    EXPECT_EQ(download(server->url("/stall?ms=4000")), "The update server took too long to answer.");
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpDownload, CancellingRemovesThePartialFile) {
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    options.progress = [&](std::uint64_t received, std::uint64_t) {
        if (received >= 200000) cancel = true;
    };
    EXPECT_EQ(download(server->url("/big?n=3000000")), "Cancelled.");
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpDownload, MessagesForUnreachableUntrustedAndUnwritable) {
    EXPECT_EQ(download("http://127.0.0.1:" + std::to_string(test::closed_port()) + "/x"),
              "Couldn't reach the update server. Check your internet connection.");
    LocalServer& tls = test::untrusted_tls_server();
    ASSERT_TRUE(tls.running());
    options.allow_http = false;
    EXPECT_EQ(download(tls.url("/ok", "https")), "The secure connection to the update server failed.");
    EXPECT_EQ(download("https://exa mple.com/"), "Bad download address.");
    options.allow_http = true;
    target = folder / "missing-folder" / "asset.bin";
    EXPECT_EQ(download(server->url("/ok")), "Couldn't write the download to disk.");
}

TEST_F(HttpDownload, FetchTextReadsTheBodyAndPassesErrorsThrough) {
    std::string text;
    std::string error;
    EXPECT_TRUE(fetch_text(server->url("/ok"), text, options, &error));
    EXPECT_EQ(text, "hello");
    EXPECT_FALSE(fetch_text(server->url("/status/500"), text, options, &error));
    EXPECT_EQ(error, "The update server answered with HTTP 500.");
}

}  // namespace
}  // namespace quillmere::http
