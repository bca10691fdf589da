// SHA-256 against the FIPS 180-4 example messages, fed whole, in odd pieces and from a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/sha1.h"
#include "base/sha256.h"

namespace quillmere {
namespace {

// The span only views the string's storage, so the string must outlive its use. A temporary passed
// in the same expression lasts until the full statement ends.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, MatchesTheStandardsExamples) {
  const std::string million_a(1000000, 'a');
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {million_a, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // A failure names the message by its length, which keeps a million letters out of the log.
    EXPECT_EQ(sha256_hex(bytes_of(c.message)), c.digest) << c.message.size() << " bytes";
    // The same message in pieces of 7 bytes crosses every block boundary differently.
    Sha256 pieces;
    // An empty message skips the loop, so finish is also tried with no update before it. The last
    // piece may be shorter: 1,000,000 bytes end with a piece of 1.
    for (std::size_t at = 0; at < c.message.size(); at += 7) pieces.update(bytes_of(c.message.substr(at, 7)));
    const Sha256Digest digest = pieces.finish();
    EXPECT_EQ(sha256_hex(bytes_of(c.message)), lowercase_hex(digest));
  }
}

TEST(Sha256, HashesAFileInPiecesAndAnswersEmptyWhenUnreadable) {
  const auto path = std::filesystem::temp_directory_path() / "quillmere-sha256-test.bin";
  std::string content(200000, '\0');
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, zero and
  // line-break bytes included.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  // The unnamed stream closes at the end of this statement, so the content is flushed before the
  // file is hashed. Binary mode keeps line-break bytes untranslated.
  std::ofstream(path, std::ios::binary) << content;
  EXPECT_EQ(sha256_file_hex(path), sha256_hex(bytes_of(content)));
  std::filesystem::remove(path);
  EXPECT_EQ(sha256_file_hex(path), "");
}

}  // namespace
}  // namespace quillmere
