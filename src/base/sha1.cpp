// SHA-1 through OpenSSL's EVP interface, which picks the fastest implementation the CPU allows.
#include "base/sha1.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace quillmere {
namespace {

EVP_MD_CTX* as_context(void* context) { return static_cast<EVP_MD_CTX*>(context); }

// Without a digest context nothing here can go on; OpenSSL only fails this way when memory runs out.
EVP_MD_CTX* checked(EVP_MD_CTX* context) {
  if (context == nullptr) std::abort();
  return context;
}

}  // namespace

// The pointer is held as void, so the deleter casts it back before OpenSSL frees it.
void Sha1::ContextFree::operator()(void* context) const { EVP_MD_CTX_free(as_context(context)); }

Sha1::Sha1() : context_(checked(EVP_MD_CTX_new())) { reset(); }

// No reset() here: the copy brings the digest type and the state of the bytes hashed so far, and
// the two hashers then go on separately.
Sha1::Sha1(const Sha1& other) : context_(checked(EVP_MD_CTX_new())) {
  if (EVP_MD_CTX_copy_ex(as_context(context_.get()), as_context(other.context_.get())) != 1) std::abort();
}

Sha1& Sha1::operator=(const Sha1& other) {
  // Reuses the context already owned; assigning a hasher to itself changes nothing.
  if (this != &other && EVP_MD_CTX_copy_ex(as_context(context_.get()), as_context(other.context_.get())) != 1)
    std::abort();
  return *this;
}

Sha1::~Sha1() = default;

void Sha1::reset() {
  // Also works mid-message: the bytes fed so far are dropped and the same context starts afresh.
  if (EVP_DigestInit_ex(as_context(context_.get()), EVP_sha1(), nullptr) != 1) std::abort();
}

void Sha1::update(std::span<const std::uint8_t> bytes) {
  if (EVP_DigestUpdate(as_context(context_.get()), bytes.data(), bytes.size()) != 1) std::abort();
}

Sha1Digest Sha1::finish() {
  Sha1Digest digest{};
  unsigned size = 0;
  // The _ex form keeps the context allocated, so reset() can start the next message in it.
  if (EVP_DigestFinal_ex(as_context(context_.get()), digest.data(), &size) != 1 || size != digest.size()) std::abort();
  return digest;
}

Sha1Digest sha1(std::span<const std::uint8_t> bytes) {
  Sha1 hasher;
  hasher.update(bytes);
  return hasher.finish();
}

std::string sha1_hex(std::span<const std::uint8_t> bytes) { return lowercase_hex(sha1(bytes)); }

std::string lowercase_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(bytes.size() * 2, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // High half first: 0x3F at index 1 puts '3' at text[2] and 'f' at text[3].
    text[2 * i] = digits[bytes[i] >> 4];
    text[2 * i + 1] = digits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace quillmere
