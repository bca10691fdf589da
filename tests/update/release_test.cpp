// The release check's readers and rules: the JSON reader, versions, the release description, the
// download for this computer, the checksum listing and the endpoint choice.
#include <gtest/gtest.h>

#include <string>

#include "update/json.h"
#include "update/release.h"
#include "update/version.h"

namespace quillmere::update {
namespace {

// Runs literal text through the release check's functions, with no server and no state shared
// between tests. A reply goes through read_release into a Release, which choose_download and
// find_asset then search; release_json wraps asset objects in a complete reply for that. Version
// parsing, checksum lines, page addresses and the endpoint choice are tested on their own, mostly
// as tables that pair an input with its expected result.
TEST(Json, ReadsValuesEscapesAndSurrogates) {
  // The raw string passes the backslashes through untouched, so it is parse_json that decodes
  // them, not the C++ compiler.
  const auto v = parse_json(R"( {"a": [1, -2.5e1, true, false, null], "s": "q\"\\\/\b\f\n\r\t\u00e9\u20ac",
                                "pair": "\ud83d\ude00", "lone": "\ud83dx", "low": "\ude00", "a": "second"} )");
  ASSERT_TRUE(v);
  const JsonValue* a = v->find("a");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->kind, JsonValue::Kind::array) << "the first member of a repeated key wins";
  ASSERT_EQ(a->items.size(), 5u);
  EXPECT_EQ(a->items[1].number, -25);
  EXPECT_TRUE(a->items[2].boolean);
  EXPECT_EQ(a->items[4].kind, JsonValue::Kind::null);
  EXPECT_EQ(v->string_member("s"), "q\"\\/\b\f\n\r\t\xC3\xA9\xE2\x82\xAC");
  // The two halves combine to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8. A
  // half without its partner becomes U+FFFD, and the "x" after the lone one is kept.
  EXPECT_EQ(v->string_member("pair"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(v->string_member("lone"), "\xEF\xBF\xBDx");
  EXPECT_EQ(v->string_member("low"), "\xEF\xBF\xBD");
}

TEST(Json, RefusesBrokenTextAndDeepNesting) {
  for (const char* bad :
       {"", "{", "[1,]", "{\"a\" 1}", "{\"a\":1} x", "\"\\q\"", "\"\\u12\"", "tru", "{1:2}", "\"open"}) {
    EXPECT_FALSE(parse_json(bad)) << bad;
  }
  // Nesting is limited to 64 levels: 64 brackets parse and 65 are refused, although both texts are
  // well formed.
  EXPECT_TRUE(parse_json(std::string(64, '[') + std::string(64, ']')));
  EXPECT_FALSE(parse_json(std::string(65, '[') + std::string(65, ']')));
}

TEST(Versions, ParseWriteAndCompare) {
  // Missing parts are written as 0, a fourth number and build metadata are dropped, and a
  // pre-release suffix is kept. A number may reach 1000000; one more makes the whole version
  // invalid.
  const struct {
    const char* text;
    const char* written;  // nullptr: invalid
  } cases[] = {
      {"v1.8", "1.8.0"},
      {"1.7.1-beta.2+build5", "1.7.1-beta.2"},
      {"  V2 ", "2.0.0"},
      {"1.2.3.4", "1.2.3"},
      {"1.2.3 extra", "1.2.3"},
      {"release", nullptr},
      {"v1000001.0", nullptr},
      {"1000000.1.2", "1000000.1.2"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const Version v = parse_version(c.text);
    EXPECT_EQ(v.valid, c.written != nullptr) << c.text;
    if (c.written) {
      EXPECT_EQ(version_text(v), c.written) << c.text;
    }
  }
  // Only the sign of the result matters. Numbers compare by value, so 1.7.10 is above 1.7.9, and a
  // pre-release sorts below the release it leads to.
  auto cmp = [](const char* a, const char* b) { return compare_versions(parse_version(a), parse_version(b)); };
  EXPECT_EQ(cmp("v1.7.1", "1.7.1"), 0);
  EXPECT_LT(cmp("1.7.1-rc1", "1.7.1"), 0);
  EXPECT_GT(cmp("1.7.10", "1.7.9"), 0);
  EXPECT_LT(cmp("1.8.0-beta", "1.8.0-beta.2"), 0) << "a prefix is smaller";
  EXPECT_GT(cmp("1.8.0-rc1", "1.8.0-beta"), 0);
}

// The assets are JSON objects separated by commas, without the surrounding brackets. The extra
// text lands just before the "assets" key, so a value that is not empty must end with its own
// comma.
std::string release_json(const std::string& assets, const std::string& extra = "") {
  return R"({"tag_name": "v1.8.0", "name": "Quillmere 1.8", "body": "notes", "html_url": "https://example.org/r",)" +
         extra + R"("assets": [)" + assets + "]}";
}

TEST(Release, ReadsAssetsAndPicksThisComputersDownload) {
  // Written in capitals on purpose: the digest is expected back in lowercase and without its
  // "sha256:" prefix.
  const std::string digest = "sha256:" + std::string(64, 'A');
  const ReleaseRead read = read_release(release_json(
      R"({"name": "Quillmere-1.8.0-Windows-x64.exe", "browser_download_url": "https://h/w", "size": 10},
         {"name": "Quillmere-beta-Linux-x64.AppImage", "browser_download_url": "https://h/b", "size": 11},
         {"name": "Quillmere-1.8.0-Linux-x64.AppImage", "browser_download_url": "https://h/l", "size": 12,
          "digest": ")" +
      digest + R"("},
         {"name": "no-url.txt"},
         {"name": "SHA256SUMS.txt", "browser_download_url": "https://h/s", "size": -4,
          "digest": "sha256:1234"})"));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.release.assets.size(), 4u) << "an asset without a URL is skipped";
  // The tag v1.8.0 makes "Quillmere-1.8.0-Linux-x64.AppImage" the exact name. The beta file also
  // fits this platform and comes first in the list, so taking the first match would give the wrong
  // address.
  const ReleaseAsset* chosen = choose_download(read.release);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->url, "https://h/l") << "the exact name wins over an earlier match";
  EXPECT_EQ(chosen->size, 12u);
  EXPECT_EQ(chosen->sha256, std::string(64, 'a'));
  const ReleaseAsset* sums = find_asset(read.release, checksum_file_name);
  ASSERT_TRUE(sums);
  // A negative size reads as 0 and does not discard the asset.
  EXPECT_EQ(sums->size, 0u);
  EXPECT_EQ(sums->sha256, "") << "a digest that is not sha256 plus 64 digits counts as absent";

  const ReleaseRead windows_only = read_release(
      release_json(R"({"name": "Quillmere-1.8.0-Windows-x64.exe", "browser_download_url": "https://h/w"})"));
  EXPECT_EQ(choose_download(windows_only.release), nullptr);
  const ReleaseRead any_linux = read_release(
      release_json(R"({"name": "Quillmere-nightly-Linux-x64.AppImage", "browser_download_url": "https://h/n"})"));
  // With no exact name in the release, another Linux x64 AppImage is accepted, while a release
  // with only a Windows file gives nullptr.
  ASSERT_TRUE(choose_download(any_linux.release));
}

TEST(Release, ErrorRepliesSayWhatWentWrong) {
  // "[]" is valid JSON but not an object, so it counts as unreadable just like cut-off text. "Not
  // Found" gets its own wording; another message from the server is quoted.
  const struct {
    const char* reply;
    const char* error;
  } cases[] = {
      {"[]", release_unreadable},
      {"{\"tag_name\": ", release_unreadable},
      {R"({"message": "Not Found"})", no_releases_yet},
      {R"({"message": "API rate limit exceeded"})", "The update server said: API rate limit exceeded"},
      {R"({"tag_name": ""})", "The update server's reply had no version in it."},
  };
  for (const auto& c : cases) {
    const ReleaseRead read = read_release(c.reply);
    EXPECT_FALSE(read.ok) << c.reply;
    EXPECT_EQ(read.error, c.error) << c.reply;
  }
}

TEST(Checksums, FindTheDownloadsLineAsSha256sumWritesIt) {
  const std::string hash(64, 'b');
  const std::string upper(64, 'C');
  // The wanted file is on the second line, behind another entry and with a Windows line ending, so
  // neither the first hash nor a stray carriage return may end up in the result.
  const std::string listing =
      std::string(64, 'a') + "  other.bin\n" + hash + " *Quillmere-1.8.0-Linux-x64.AppImage\r\n";
  EXPECT_EQ(checksum_for(listing, "Quillmere-1.8.0-Linux-x64.AppImage"), hash) << "binary-mode marker";
  EXPECT_EQ(checksum_for(upper + "\t ./app.AppImage  \t", "app.AppImage"), std::string(64, 'c')) << "./ and case";
  EXPECT_EQ(checksum_for(hash + "  APP.appimage", "app.AppImage"), "") << "names match exactly";
  // Dropping one digit and adding "g" keeps the length at 64, so only the check of the characters
  // can refuse it.
  EXPECT_EQ(checksum_for(hash.substr(1) + "g  app", "app"), "") << "not hexadecimal";
  EXPECT_EQ(checksum_for(hash + "x app", "app"), "") << "no separator";
  EXPECT_EQ(checksum_for("", "app"), "");
}

TEST(ReadRelease, ServerTextIsCleanedAndBounded) {
  const ReleaseRead read = read_release(
      R"({"tag_name": "v1.2.3\u001b[2J", "name": "Big\nrelease", "body": "## New\r\n* \u001b]0;x\u0007fast\n",
          "html_url": "https://example.org/\u001b[1m", "assets": [{"name": "a\tb", "browser_download_url": "u"}]})");
  ASSERT_TRUE(read.ok);
  // Control characters turn into spaces, which leaves the rest of an escape sequence as harmless
  // visible text. In the body line feeds survive and "\r\n" becomes "\n"; in the one-line fields a
  // line feed or tab becomes a space.
  EXPECT_EQ(read.release.tag_name, "v1.2.3 [2J");
  EXPECT_EQ(read.release.name, "Big release");
  EXPECT_EQ(read.release.body, "## New\n*  ]0;x fast\n") << "the notes keep their lines";
  EXPECT_EQ(read.release.html_url, "") << "a page address with control characters is not opened";
  ASSERT_EQ(read.release.assets.size(), 1u);
  EXPECT_EQ(read.release.assets[0].name, "a b");
  const std::string long_body = R"({"tag_name": "v1", "body": ")" + std::string(30000, 'n') + R"("})";
  EXPECT_EQ(read_release(long_body).release.body.size(), 20003u);
}

// A compromised release, or a test server, can name any address as its page; only the
// repository's own pages are handed to the browser.
TEST(ReleasePage, OnlyTheRepositorysOwnHttpsPagesOpen) {
  // "/releases/latest" is 16 characters long; the assertion below stops the test if that ending
  // ever changes, since the cases are all built from this prefix.
  const std::string pages = latest_release_page().substr(0, latest_release_page().size() - 16);
  ASSERT_EQ(pages + "/releases/latest", latest_release_page());
  struct Case {
    std::string url;
    bool opens;
  };
  // Starting with the repository's address is not enough: it must end there or go on with "/", or
  // "-fork" and "@example.org" would pass. Spaces and quotes are refused even below the right
  // address.
  const Case cases[] = {
      {latest_release_page(), true},
      {pages + "/releases/tag/v1.8.0", true},
      {pages, true},
      {"file:///etc/passwd", false},
      {"http" + pages.substr(5) + "/releases/latest", false},  // not https
      {pages + "-fork/releases/latest", false},                // another repository
      {pages + "@example.org/", false},
      {"https://example.org/" + pages, false},
      {pages + "/releases/tag/v1 --new-window", false},
      {pages + "/\"x", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(opens_in_browser(c.url), c.opens) << c.url;
}

TEST(Endpoint, OverridesOnlyForHttpsOrTheLoopbackHost) {
  EXPECT_TRUE(choose_endpoint(nullptr).official);
  EXPECT_EQ(choose_endpoint(nullptr).api_url, official_api_url());
  // The host is compared as a whole, so a loopback name followed by more labels, or placed before
  // an "@", does not count. Plain http is accepted for localhost, 127.x.x.x and [::1]; other hosts
  // need https.
  const struct {
    const char* override_url;
    bool used;
  } cases[] = {
      {"http://127.0.0.1:8080/latest", true},
      {"http://localhost/x", true},
      {"https://mirror.example/latest", true},
      {"http://example.org/latest", false},
      {"ftp://127.0.0.1/", false},
      {"http://[::1]:8080/latest", true},
      {"http://127.3.2.1/latest", true},
      {"http://127.0.0.1.evil.example/", false},
      {"http://localhost.evil.example/", false},
      {"http://127.0.0.1@evil.example/", false},
      {"http://127.0.0.1", true},
  };
  for (const auto& c : cases) {
    const Endpoint e = choose_endpoint(c.override_url);
    EXPECT_EQ(e.api_url == c.override_url, c.used) << c.override_url;
    // A refused override falls back to the official endpoint, and one that is used is never
    // reported as official.
    EXPECT_EQ(e.official, !c.used) << c.override_url;
  }
}

}  // namespace
}  // namespace quillmere::update
