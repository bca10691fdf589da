// SHA-1 written from FIPS 180-4, section 6.1. The 80 rounds are unrolled with a 16-word
// rolling message schedule so the compressor runs from registers without a scratch array.
#include "base/sha1.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quillmere {
namespace {

inline std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

inline void store_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Round functions of FIPS 180-4 4.1.1 (Ch, Parity, Maj).
inline std::uint32_t f_ch(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
inline std::uint32_t f_parity(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t f_maj(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (z & (x | y)); }

constexpr std::uint32_t k0 = 0x5a827999;
constexpr std::uint32_t k1 = 0x6ed9eba1;
constexpr std::uint32_t k2 = 0x8f1bbcdc;
constexpr std::uint32_t k3 = 0xca62c1d6;

// W[t] for t >= 16, kept in a ring of 16 words.
#define QM_SCHEDULE(t) (w[(t)&15] = std::rotl(w[((t)-3) & 15] ^ w[((t)-8) & 15] ^ w[((t)-14) & 15] ^ w[(t)&15], 1))

// One round with the working variables renamed instead of shifted: the caller rotates the
// argument order, which leaves only the updates of e and b.
#define QM_ROUND(a, b, c, d, e, f, k, wt)           \
  do {                                              \
    e += std::rotl(a, 5) + f(b, c, d) + (k) + (wt); \
    b = std::rotl(b, 30);                           \
  } while (0)

#define QM_ROUNDS5(t, f, k, W)               \
  QM_ROUND(a, b, c, d, e, f, k, W((t) + 0)); \
  QM_ROUND(e, a, b, c, d, f, k, W((t) + 1)); \
  QM_ROUND(d, e, a, b, c, f, k, W((t) + 2)); \
  QM_ROUND(c, d, e, a, b, f, k, W((t) + 3)); \
  QM_ROUND(b, c, d, e, a, f, k, W((t) + 4))

#define QM_INPUT(t) (w[t])

void compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* data, std::size_t blocks) {
  std::uint32_t w[16];
  for (; blocks != 0; --blocks, data += 64) {
    for (int i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

    QM_ROUNDS5(0, f_ch, k0, QM_INPUT);
    QM_ROUNDS5(5, f_ch, k0, QM_INPUT);
    QM_ROUNDS5(10, f_ch, k0, QM_INPUT);
    QM_ROUND(a, b, c, d, e, f_ch, k0, QM_INPUT(15));
    QM_ROUND(e, a, b, c, d, f_ch, k0, QM_SCHEDULE(16));
    QM_ROUND(d, e, a, b, c, f_ch, k0, QM_SCHEDULE(17));
    QM_ROUND(c, d, e, a, b, f_ch, k0, QM_SCHEDULE(18));
    QM_ROUND(b, c, d, e, a, f_ch, k0, QM_SCHEDULE(19));

    QM_ROUNDS5(20, f_parity, k1, QM_SCHEDULE);
    QM_ROUNDS5(25, f_parity, k1, QM_SCHEDULE);
    QM_ROUNDS5(30, f_parity, k1, QM_SCHEDULE);
    QM_ROUNDS5(35, f_parity, k1, QM_SCHEDULE);

    QM_ROUNDS5(40, f_maj, k2, QM_SCHEDULE);
    QM_ROUNDS5(45, f_maj, k2, QM_SCHEDULE);
    QM_ROUNDS5(50, f_maj, k2, QM_SCHEDULE);
    QM_ROUNDS5(55, f_maj, k2, QM_SCHEDULE);

    QM_ROUNDS5(60, f_parity, k3, QM_SCHEDULE);
    QM_ROUNDS5(65, f_parity, k3, QM_SCHEDULE);
    QM_ROUNDS5(70, f_parity, k3, QM_SCHEDULE);
    QM_ROUNDS5(75, f_parity, k3, QM_SCHEDULE);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}

#undef QM_INPUT
#undef QM_ROUNDS5
#undef QM_ROUND
#undef QM_SCHEDULE

}  // namespace

void Sha1::reset() {
  state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  pending_size_ = 0;
  total_size_ = 0;
}

void Sha1::update(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* data = bytes.data();
  std::size_t size = bytes.size();
  total_size_ += size;

  if (pending_size_ != 0) {
    const std::size_t take = std::min(size, pending_.size() - pending_size_);
    std::memcpy(pending_.data() + pending_size_, data, take);
    pending_size_ += take;
    data += take;
    size -= take;
    if (pending_size_ < pending_.size()) return;
    compress(state_, pending_.data(), 1);
    pending_size_ = 0;
  }

  const std::size_t blocks = size / 64;
  compress(state_, data, blocks);
  data += blocks * 64;
  size -= blocks * 64;

  if (size != 0) std::memcpy(pending_.data(), data, size);
  pending_size_ = size;
}

Sha1Digest Sha1::finish() {
  const std::uint64_t bit_length = total_size_ * 8;
  // 0x80, zeros up to 56 mod 64, then the message length in bits, big-endian.
  pending_[pending_size_++] = 0x80;
  if (pending_size_ > 56) {
    std::fill(pending_.begin() + static_cast<std::ptrdiff_t>(pending_size_), pending_.end(), 0);
    compress(state_, pending_.data(), 1);
    pending_size_ = 0;
  }
  std::fill(pending_.begin() + static_cast<std::ptrdiff_t>(pending_size_), pending_.begin() + 56, 0);
  store_be32(pending_.data() + 56, static_cast<std::uint32_t>(bit_length >> 32));
  store_be32(pending_.data() + 60, static_cast<std::uint32_t>(bit_length));
  compress(state_, pending_.data(), 1);
  pending_size_ = 0;

  Sha1Digest digest{};
  for (std::size_t i = 0; i < state_.size(); ++i) store_be32(digest.data() + 4 * i, state_[i]);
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
    text[2 * i] = digits[bytes[i] >> 4];
    text[2 * i + 1] = digits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace quillmere
