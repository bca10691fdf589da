/*
 * Reads and writes the one-line signature file and checks an Ed25519 signature with OpenSSL.
 * signed_by_one_of ties it together: read_signature_file splits the line, its key id selects a key
 * from the list, and ed25519_verify tests the bytes against that key. Ids on both sides must come
 * from key_id_of, as update_key_from_hex arranges, or no key will match. Parsing accepts a single
 * spelling, and a failure at any step counts as not signed.
 */
#include "update/signature.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <span>

#include "base/sha256.h"

namespace quillmere::update {

namespace {

constexpr std::string_view algorithm_tag = "ed25519";
constexpr std::size_t key_id_digits = 16;
constexpr std::size_t signature_base64_size = 88;  // 64 bytes: 21 groups of three, one byte and "=="

constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view hex_digits = "0123456789abcdef";

// "=" is not in the alphabet and gives -1, so padding anywhere but in the last two places is
// refused.
int base64_value(char c) {
  const std::size_t at = base64_alphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Exactly 88 characters of standard base64 for 64 bytes, in the one form an encoder writes: the
// final group's unused bits must be zero, so every signature has a single spelling.
std::optional<Ed25519Signature> decode_signature(std::string_view text) {
  if (text.size() != signature_base64_size || text.substr(86) != "==") return std::nullopt;
  Ed25519Signature out{};
  std::size_t written = 0;
  std::uint32_t bits = 0;
  int bit_count = 0;
  // 86 characters carry 516 bits: 64 whole bytes, so `out` can't overrun, and 4 bits left over.
  // Those must be zero, which means the last character before "==" can only be A, Q, g or w.
  for (char c : text.substr(0, 86)) {
    const int value = base64_value(c);
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out[written++] = static_cast<std::uint8_t>(bits >> bit_count);
      // Keeps just the bits not yet written, so the next byte comes out clean and the final test
      // sees the leftover alone.
      bits &= (1u << bit_count) - 1;
    }
  }
  if (written != out.size() || bits != 0) return std::nullopt;
  return out;
}

std::string encode_signature(const Ed25519Signature& signature) {
  std::string out;
  for (std::size_t i = 0; i < signature.size(); i += 3) {
    const std::size_t left = signature.size() - i;
    std::uint32_t group = std::uint32_t(signature[i]) << 16;
    if (left > 1) group |= std::uint32_t(signature[i + 1]) << 8;
    if (left > 2) group |= signature[i + 2];
    for (int k = 0; k < 4; ++k) {
      // A group of n bytes gives n + 1 characters and then "=". The last one starts at byte 63
      // with one byte left: two characters and "==".
      if (k > static_cast<int>(std::min<std::size_t>(left, 3))) out += '=';
      else out += base64_alphabet[(group >> (18 - 6 * k)) & 63];
    }
  }
  return out;
}

// True for an empty text as well, so the length has to be checked separately.
bool lowercase_hex(std::string_view s) { return s.find_first_not_of(hex_digits) == std::string_view::npos; }

}  // namespace

std::optional<SignatureFile> read_signature_file(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  const std::size_t tag_end = algorithm_tag.size();
  const std::size_t id_end = tag_end + 1 + key_id_digits;
  // 7 + 1 + 16 + 1 + 88 = 113 characters. The length is compared first, which keeps the indexing
  // after it in range.
  if (text.size() != id_end + 1 + signature_base64_size || text.substr(0, tag_end) != algorithm_tag ||
      text[tag_end] != ' ' || text[id_end] != ' ')
    return std::nullopt;
  SignatureFile file;
  file.key_id = std::string(text.substr(tag_end + 1, key_id_digits));
  if (!lowercase_hex(file.key_id)) return std::nullopt;
  const std::optional<Ed25519Signature> signature = decode_signature(text.substr(id_end + 1));
  if (!signature) return std::nullopt;
  file.signature = *signature;
  return file;
}

// Writes key_id as it stands; the line reads back only if that is 16 lowercase hexadecimal digits.
std::string signature_file_text(const SignatureFile& file) {
  return std::string(algorithm_tag) + " " + file.key_id + " " + encode_signature(file.signature) + "\n";
}

// "a3" becomes 10 << 4 | 3 = 163. The digits are checked beforehand, so find always has a position
// to return; uppercase digits are refused.
std::optional<UpdateKey> update_key_from_hex(std::string_view hex) {
  if (hex.size() != 64 || !lowercase_hex(hex)) return std::nullopt;
  UpdateKey key;
  for (std::size_t i = 0; i < key.public_key.size(); ++i)
    key.public_key[i] = static_cast<std::uint8_t>(hex_digits.find(hex[2 * i]) << 4 | hex_digits.find(hex[2 * i + 1]));
  key.id = key_id_of(key.public_key);
  return key;
}

// read_signature_file takes lowercase ids only, so sha256_hex has to write lowercase for a key to
// match.
std::string key_id_of(const Ed25519PublicKey& public_key) {
  return sha256_hex(std::span<const std::uint8_t>(public_key)).substr(0, key_id_digits);
}

bool ed25519_verify(const Ed25519PublicKey& public_key, const Ed25519Signature& signature, std::string_view message) {
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()), &EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!key || !context) return false;
  // Ed25519 signs the message itself: no separate digest.
  return EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

bool signed_by_one_of(const std::vector<UpdateKey>& keys, std::string_view signed_bytes,
                      std::string_view signature_text) {
  const std::optional<SignatureFile> file = read_signature_file(signature_text);
  if (!file) return false;
  for (const UpdateKey& key : keys)
    if (key.id == file->key_id) return ed25519_verify(key.public_key, file->signature, signed_bytes);
  return false;  // a key this build does not know
}

}  // namespace quillmere::update
