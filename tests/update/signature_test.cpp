// The signature file's form, the keys' form and Ed25519 verification.
#include <gtest/gtest.h>

#include <string>

#include "update/signature.h"

namespace quillmere::update {
namespace {

// Checks Ed25519 verification against published vectors, then the one-line signature file, then
// the choice of key by id. The hexadecimal constants become raw bytes through unhex and bytes_of,
// and the same keys and signatures serve the later tests, so a signature file can be built here
// without a private key. signature_file_text writes the lines that read_signature_file and
// signed_by_one_of are then given.
std::string unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> bytes_of(std::string_view hex) {
  // A constant of the wrong length is reported but does not stop the test, so the copy below is
  // limited to the shorter of the two sizes.
  const std::string raw = unhex(hex);
  std::array<std::uint8_t, N> out{};
  EXPECT_EQ(raw.size(), N);
  std::copy_n(raw.begin(), std::min(raw.size(), N), out.begin());
  return out;
}

// The first two Ed25519 test vectors of RFC 8032 (section 7.1): an empty message and the byte 0x72.
constexpr std::string_view rfc_key_1 = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view rfc_signature_1 =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
    "655141438e7a100b";
constexpr std::string_view rfc_key_2 = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
constexpr std::string_view rfc_signature_2 =
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aee"
    "b00d291612bb0c00";

TEST(Ed25519, AcceptsTheStandardsVectorsAndNothingChanged) {
  const auto key_1 = bytes_of<32>(rfc_key_1);
  const auto signature_1 = bytes_of<64>(rfc_signature_1);
  const auto key_2 = bytes_of<32>(rfc_key_2);
  const auto signature_2 = bytes_of<64>(rfc_signature_2);
  EXPECT_TRUE(ed25519_verify(key_1, signature_1, ""));
  EXPECT_TRUE(ed25519_verify(key_2, signature_2, "\x72"));
  EXPECT_FALSE(ed25519_verify(key_1, signature_1, "\x72")) << "another message";
  EXPECT_FALSE(ed25519_verify(key_2, signature_1, "")) << "another key";
  // The first and last byte of the signature's first half, and the last byte of its second half.
  // Each round changes a fresh copy, so exactly one bit differs.
  for (std::size_t byte : {std::size_t(0), std::size_t(31), std::size_t(63)}) {
    auto flipped = signature_1;
    flipped[byte] ^= 0x01;
    EXPECT_FALSE(ed25519_verify(key_1, flipped, "")) << "bit flipped in byte " << byte;
  }
}

TEST(SignatureFile, ReadsExactlyTheOneLineForm) {
  SignatureFile made;
  made.key_id = "0123456789abcdef";
  // Multiplying by 7 gives 64 different byte values, so a lost or misplaced byte shows up when the
  // signature is read back.
  for (std::size_t i = 0; i < made.signature.size(); ++i) made.signature[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::string line = signature_file_text(made);
  // The name "ed25519", a space, the key id, a space, 64 bytes in base64 (22 groups of 4
  // characters) and a line feed.
  ASSERT_EQ(line.size(), 7 + 1 + 16 + 1 + 88 + 1u);
  const std::string body = line.substr(0, line.size() - 1);
  const std::string signature_text = body.substr(25);
  ASSERT_TRUE(signature_text.ends_with("=="));
  // The character before the padding carries the last two bits and four unused ones, which must be 0.
  const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t last = body.size() - 3;
  // The last byte is 63 * 7 + 3 = 444, stored as 188, whose low two bits are 0. The character is
  // therefore "A", and setting the lowest unused bit makes it "B"; a lenient decoder would read
  // the same bytes from both.
  const std::string unused_bits_set = body.substr(0, last) + alphabet[alphabet.find(body[last]) | 1] + "==";

  // Several cases keep the length right so that only one rule can refuse them: "ed448" is padded
  // to seven characters, and the 15-digit key id is made up for by an extra "=".
  const struct {
    std::string text;
    bool readable;
  } cases[] = {
      {line, true},
      {body, true},  // no line feed at the end
      {body + "\r\n", true},
      {body + "\n\n", false},
      {body + " \n", false},
      {" " + line, false},
      {"ED25519" + line.substr(7), false},
      {"ed448  " + line.substr(7), false},
      {"ed25519 0123456789ABCDEF " + signature_text, false},  // key ids are lowercase
      {"ed25519\t0123456789abcdef " + signature_text, false},
      {"ed25519 0123456789abcde " + signature_text + "=", false},
      {body.substr(0, body.size() - 2), false},         // no padding
      {body.substr(0, body.size() - 3) + "==", false},  // one character short
      {unused_bits_set, false},
      {body.substr(0, 30) + "*" + body.substr(31), false},
      {"", false},
  };
  for (const auto& c : cases) {
    const std::optional<SignatureFile> read = read_signature_file(c.text);
    EXPECT_EQ(read.has_value(), c.readable) << c.text;
    if (read && c.readable) {
      EXPECT_EQ(read->key_id, made.key_id);
      EXPECT_EQ(read->signature, made.signature);
    }
  }
}

TEST(SignatureFile, ChecksTheSignatureWithTheKeyItNames) {
  const std::optional<UpdateKey> key_1 = update_key_from_hex(rfc_key_1);
  const std::optional<UpdateKey> key_2 = update_key_from_hex(rfc_key_2);
  ASSERT_TRUE(key_1 && key_2);
  EXPECT_EQ(key_1->public_key, bytes_of<32>(rfc_key_1));
  EXPECT_EQ(key_1->id, key_id_of(key_1->public_key));
  EXPECT_NE(key_1->id, key_2->id);
  // The first vector signs the empty message, so the checksum file's content is "" throughout this
  // test.
  const std::string signed_by_1 = signature_file_text({key_1->id, bytes_of<64>(rfc_signature_1)});
  EXPECT_TRUE(signed_by_one_of({*key_1}, "", signed_by_1));
  EXPECT_TRUE(signed_by_one_of({*key_2, *key_1}, "", signed_by_1)) << "either of two keys";
  EXPECT_FALSE(signed_by_one_of({*key_2}, "", signed_by_1)) << "a key this build does not know";
  EXPECT_FALSE(signed_by_one_of({}, "", signed_by_1));
  EXPECT_FALSE(signed_by_one_of({*key_1}, "\n", signed_by_1)) << "one byte more in the checksum file";
  // Both keys are known here, so trying each in turn would accept this file; it fails because the
  // named id alone decides which key is used.
  const std::string forged = signature_file_text({key_2->id, bytes_of<64>(rfc_signature_1)});
  EXPECT_FALSE(signed_by_one_of({*key_1, *key_2}, "", forged)) << "key 1's signature under key 2's id";
}

TEST(UpdateKeys, AreSixtyFourLowercaseHexadecimalDigits) {
  EXPECT_TRUE(update_key_from_hex(rfc_key_1));
  EXPECT_FALSE(update_key_from_hex(rfc_key_1.substr(1)));
  EXPECT_FALSE(update_key_from_hex(""));
  EXPECT_FALSE(update_key_from_hex(std::string(rfc_key_1) + "0"));
  // The same digits as rfc_key_1 in capitals: the value is right, but only the lowercase spelling
  // is accepted.
  EXPECT_FALSE(update_key_from_hex("D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A"));
  EXPECT_FALSE(update_key_from_hex("g75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
}

}  // namespace
}  // namespace quillmere::update
