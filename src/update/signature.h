// The signature that proves a release's checksum file comes from the Quillmere developers, and the
// public keys this build trusts to make it.
//
// The signature file, published beside SHA256SUMS.txt as "SHA256SUMS.txt.sig", is one line of text:
//   ed25519 <key id> <signature>
// separated by single spaces, where the key id is the first 16 hexadecimal digits (lowercase) of the
// SHA-256 of the signing key's 32-byte Ed25519 public key, and the signature is the 64-byte Ed25519
// signature of the checksum file's exact bytes in standard base64 with its padding (88 characters).
// The line may end with a line feed (after a carriage return or not); nothing else is accepted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::update {

inline constexpr const char* signature_file_name = "SHA256SUMS.txt.sig";
inline constexpr const char* not_signed_by_us =
    "The release's checksums aren't signed by the Quillmere developers, so it won't be installed. Nothing was "
    "changed.";

using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

struct SignatureFile {
  std::string key_id;  // 16 lowercase hexadecimal digits
  Ed25519Signature signature{};
};

// The signature file's one line, or nothing when the text is not exactly that form.
std::optional<SignatureFile> read_signature_file(std::string_view text);
// The line read_signature_file reads back, with its line feed.
std::string signature_file_text(const SignatureFile& file);

struct UpdateKey {
  Ed25519PublicKey public_key{};
  std::string id;
};

// A key from its 64 hexadecimal digits; nothing when they are not that.
std::optional<UpdateKey> update_key_from_hex(std::string_view hex);
std::string key_id_of(const Ed25519PublicKey& public_key);

// The keys built into this program (the current and the next); none in a development build.
std::vector<UpdateKey> built_in_update_keys();

bool ed25519_verify(const Ed25519PublicKey& public_key, const Ed25519Signature& signature, std::string_view message);

// Whether `signature_text` is a signature file by one of `keys` over exactly `signed_bytes`.
bool signed_by_one_of(const std::vector<UpdateKey>& keys, std::string_view signed_bytes,
                      std::string_view signature_text);

}  // namespace quillmere::update
