// Releases with a signed checksum file. With keys built in, the updater installs a release only when
// its SHA256SUMS.txt carries a signature by one of them over its exact bytes, and refuses every other
// one before it downloads the program; without keys it behaves as it always has. The release server
// makes its keys when it starts.
#include <map>

#include "net/http.h"
#include "updater_flow.h"

namespace quillmere::update {
namespace {

namespace fs = std::filesystem;

std::string fetch(const std::string& path) {
  http::DownloadOptions options;
  options.allow_http = true;
  std::string text, error;
  EXPECT_TRUE(http::fetch_text(server().url(path), text, options, &error)) << path << ": " << error;
  return text;
}

// The server's keys by name: "current", "next" and "other".
std::map<std::string, UpdateKey> server_keys() {
  std::map<std::string, UpdateKey> keys;
  std::istringstream lines(fetch("/keys"));
  std::string name, hex;
  while (lines >> name >> hex) {
    const std::optional<UpdateKey> key = update_key_from_hex(hex);
    EXPECT_TRUE(key) << name << " " << hex;
    if (key) keys[name] = *key;
  }
  return keys;
}

// How many times the program of a scenario's release has been asked for.
int downloads_of(const std::string& scenario) { return std::stoi(fetch("/" + scenario + "/hits")); }

class SignedUpdates : public UpdaterFlow {
 protected:
  void SetUp() override {
    UpdaterFlow::SetUp();
    keys = server_keys();
    ASSERT_EQ(keys.size(), 3u);
  }
  // Checks, downloads and installs; the new program must then be in place.
  void expect_installed(const std::string& scenario, std::vector<UpdateKey> trusted) {
    put_back_running_version();
    auto u = updater_for(scenario, std::move(trusted));
    u->check(true);
    UpdateStatus st = settle(*u);
    ASSERT_EQ(st.phase, Phase::available) << scenario;
    EXPECT_EQ(st.message, "") << scenario;
    u->download();
    st = settle(*u);
    ASSERT_EQ(st.phase, Phase::ready) << scenario << ": " << st.message;
    std::string error;
    ASSERT_TRUE(u->install(error)) << scenario << ": " << error;
    EXPECT_EQ(test::read_text(program), test::read_text(QUILLMERE_MARKER_PROGRAM)) << scenario;
  }
  std::map<std::string, UpdateKey> keys;
};

TEST_F(SignedUpdates, AReleaseSignedByABuiltInKeyIsInstalled) {
  auto u = updater_for("signed", {keys["current"]});
  EXPECT_TRUE(u->snapshot().checks_signatures);
  expect_installed("signed", {keys["current"]});
}

TEST_F(SignedUpdates, AfterAChangeOfKeyReleasesSignedWithEitherKeyAreInstalled) {
  // The build that brings in the next key still takes releases signed with the current one.
  expect_installed("signed-next", {keys["current"], keys["next"]});
  expect_installed("signed", {keys["current"], keys["next"]});
}

TEST_F(SignedUpdates, EveryOtherReleaseIsRefusedBeforeItsProgramIsDownloaded) {
  const char* refused_after_check[] = {
      "sums-changed",   // SHA256SUMS.txt changed after it was signed (to list a changed program)
      "signed-other",   // a key this build does not know
      "forged-id",      // another key's signature under the current key's id
      "sig-truncated",  // the signature cut short
      "signed-next",    // the next key, which this build does not know yet
  };
  for (const char* scenario : refused_after_check) {
    const int downloads_before = downloads_of(scenario);
    auto u = updater_for(scenario, {keys["current"]});
    u->check(true);
    ASSERT_EQ(settle(*u).phase, Phase::available) << scenario;
    u->download();
    const UpdateStatus st = settle(*u);
    EXPECT_EQ(st.phase, Phase::failed) << scenario;
    EXPECT_EQ(st.message, not_signed_by_us) << scenario;
    EXPECT_EQ(downloads_of(scenario), downloads_before) << scenario << ": the program was downloaded";
    EXPECT_FALSE(fs::exists(folder / "quillmere.new")) << scenario;
    std::string error;
    EXPECT_FALSE(u->install(error)) << scenario;
    EXPECT_EQ(test::read_text(program), running_version_bytes) << scenario;
  }

  // A release without a signature is not offered for installation at all.
  const int downloads_before = downloads_of("good");
  auto unsigned_release = updater_for("good", {keys["current"]});
  unsigned_release->check(true);
  const UpdateStatus st = settle(*unsigned_release);
  EXPECT_EQ(st.phase, Phase::available);
  EXPECT_EQ(st.message, not_signed_by_us);
  unsigned_release->download();
  EXPECT_FALSE(unsigned_release->busy());
  EXPECT_EQ(settle(*unsigned_release).phase, Phase::available);
  EXPECT_EQ(downloads_of("good"), downloads_before);
  EXPECT_EQ(test::read_text(program), running_version_bytes);
}

TEST_F(SignedUpdates, WithoutKeysNoSignatureIsChecked) {
  auto u = updater_for("good");
  EXPECT_FALSE(u->snapshot().checks_signatures);
  expect_installed("good", {});           // no signature at all
  expect_installed("sig-truncated", {});  // a broken one is not even read
}

TEST(SignedReleaseVerdict, TheSignatureIsRequiredAndMustBeAmongTheProjectsDownloads) {
  const std::string prefix = release_download_prefix() + "v1.8.0/";
  Release release;
  release.tag_name = "v1.8.0";
  release.assets = {{"Quillmere-1.8.0-Linux-x64.AppImage", prefix + "Quillmere-1.8.0-Linux-x64.AppImage", 5, ""},
                    {"SHA256SUMS.txt", prefix + "SHA256SUMS.txt", 0, ""}};
  const std::optional<UpdateKey> key =
      update_key_from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  ASSERT_TRUE(key);
  auto verdict = [&](std::vector<UpdateKey> keys, const char* signature_url) {
    Shared s;
    s.status.current_version = "1.7.1";
    s.endpoint = choose_endpoint(nullptr);
    s.keys = std::move(keys);
    Release r = release;
    if (signature_url) r.assets.push_back({"SHA256SUMS.txt.sig", signature_url, 0, ""});
    apply_release(s, r);
    EXPECT_EQ(s.status.phase, Phase::available);
    return s.status.message;
  };
  const std::string elsewhere = "https://elsewhere.example/SHA256SUMS.txt.sig";
  EXPECT_EQ(verdict({*key}, nullptr), not_signed_by_us);
  EXPECT_EQ(verdict({*key}, (prefix + "SHA256SUMS.txt.sig").c_str()), "");
  EXPECT_EQ(verdict({*key}, elsewhere.c_str()),
            "This release's download is hosted somewhere unexpected, so it won't be installed automatically.");
  EXPECT_EQ(verdict({}, nullptr), "") << "a build without keys needs no signature";
  EXPECT_EQ(verdict({}, elsewhere.c_str()), "") << "nor looks at one";
}

}  // namespace
}  // namespace quillmere::update
