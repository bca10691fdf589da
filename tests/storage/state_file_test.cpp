// The state file container and its thumbnail PNG.
#include "storage/state_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds one known-good state file, checks that parsing gives back the fields put in, then damages
// copies of it at computed offsets and checks which message each fault gets. The pixel and
// snapshot helpers return the same values on each call, so a test can regenerate the expected
// data. The remaining tests walk the thumbnail's PNG chunk by chunk and check how frame counts
// turn into play time.
std::vector<std::uint16_t> gradient() {
  std::vector<std::uint16_t> pixels(thumbnail_pixels);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint16_t(i * 37 & 0x7FFF);
  return pixels;
}

Bytes sample_snapshot() {
  // Noise, so that the compressed blob stays long enough to be cut into.
  Bytes snapshot(5000);
  std::uint32_t seed = 12345;
  // The seed wraps modulo 2^32 and its low bits repeat soon, so only the top byte is kept; the
  // first one is 3554416254 >> 24 = 211.
  for (auto& b : snapshot) b = std::uint8_t((seed = seed * 1103515245 + 12345) >> 24);
  return snapshot;
}

Bytes sample_file(const std::string& label = "Before the bridge") {
  return build_state_file("0123456789abcdef0123456789abcdef01234567", 1700000000, 216000, label, gradient(),
                          sample_snapshot());
}

// Patches a little-endian number in place, so 65 becomes 41 00 00 00 in hex and later offsets stay
// valid; the four bytes must already exist.
void put32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

std::string parse_error(const Bytes& bytes, bool want_snapshot) {
  StateFile file;
  // A successful parse leaves the message as it was, so the case table can expect this text for an
  // accepted file.
  std::string message = "(parsed)";
  parse_state_file(bytes, want_snapshot, file, &message);
  return message;
}

TEST(StateFile, RoundTripsEveryField) {
  const Bytes bytes = sample_file();
  ASSERT_EQ(std::memcmp(bytes.data(), "KWRNSTAT", 8), 0);
  StateFile file;
  ASSERT_TRUE(parse_state_file(bytes, true, file));
  EXPECT_EQ(file.rom_sha1, "0123456789abcdef0123456789abcdef01234567");
  EXPECT_EQ(file.creator, "quillmere 1.7.1");
  EXPECT_EQ(file.saved_at, 1700000000u);
  EXPECT_EQ(file.play_frames, 216000u);
  EXPECT_EQ(file.label, "Before the bridge");
  EXPECT_EQ(file.thumbnail, gradient());
  EXPECT_EQ(file.snapshot, sample_snapshot());

  StateFile listed;
  ASSERT_TRUE(parse_state_file(bytes, false, listed));
  EXPECT_TRUE(listed.snapshot.empty());
}

TEST(StateFile, LabelIsCutTo200Bytes) {
  StateFile file;
  ASSERT_TRUE(parse_state_file(sample_file(std::string(250, 'x')), false, file));
  EXPECT_EQ(file.label, std::string(200, 'x'));
}

TEST(StateFile, RefusesDamageWithTheRightMessage) {
  const Bytes good = sample_file();
  // Magic and version take 12 bytes, each string is a 4-byte length plus its text (40, 15 and 17
  // characters), and the two numbers take 8 each: 112 in all. Another creator text or default
  // label moves this offset.
  const std::size_t thumb_at = 12 + 44 + 19 + 8 + 8 + 4 + 17;  // header strings and numbers
  StateFile probe;
  ASSERT_TRUE(parse_state_file(good, false, probe));
  ASSERT_EQ(probe.blobs_offset, thumb_at);
  // A blob starts with its method, full size and stored size, 4 bytes each. Three bytes of the
  // stored size suffice, as this thumbnail stays far below 2^24 bytes.
  const std::uint32_t thumb_stored = good[thumb_at + 8] | good[thumb_at + 9] << 8 | good[thumb_at + 10] << 16;
  const std::size_t snapshot_at = thumb_at + 12 + thumb_stored;

  Bytes wrong_version = good;
  wrong_version[8] = 2;
  Bytes long_sha = good;
  put32(long_sha, 12, 65);
  Bytes unknown_method = good;
  put32(unknown_method, thumb_at, 2);
  Bytes short_thumb = good;
  put32(short_thumb, thumb_at + 4, 76798);
  Bytes stored_mismatch = good;
  // Method 0 needs a stored length equal to the full 76800, but the compressed length is still in
  // place.
  put32(stored_mismatch, thumb_at, 0);
  Bytes huge_snapshot = good;
  put32(huge_snapshot, snapshot_at + 4, 8388609);
  // The snapshot comes last, so this cut leaves the header and thumbnail whole: the file fails
  // when the snapshot is wanted and still parses for a listing.
  const Bytes truncated_snapshot(good.begin(), good.end() - 100);
  Bytes flipped_snapshot = good;
  // The lengths still agree, so the fault shows only when the blob is decompressed.
  flipped_snapshot[good.size() - 20] ^= 0x55;

  struct Case {
    const char* name;
    Bytes bytes;
    bool want_snapshot;
    std::string message;
  };
  const Case cases[] = {
      {"eleven bytes", Bytes(good.begin(), good.begin() + 11), false, state_not_ours},
      {"other magic", Bytes(20, 'K'), false, state_not_ours},
      {"version 2", wrong_version, false, state_other_version},
      {"header only", Bytes(good.begin(), good.begin() + 12), false, state_damaged},
      {"ROM SHA-1 over 64 bytes", long_sha, false, state_damaged},
      {"unknown blob method", unknown_method, false, state_damaged},
      {"thumbnail not 76800", short_thumb, false, state_damaged},
      {"stored blob of other length", stored_mismatch, false, state_damaged},
      {"snapshot over 8 MiB", huge_snapshot, true, state_damaged},
      {"truncated snapshot", truncated_snapshot, true, state_damaged},
      {"corrupt snapshot stream", flipped_snapshot, true, state_damaged},
      {"truncated snapshot, listing only", truncated_snapshot, false, "(parsed)"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.bytes, c.want_snapshot), c.message) << c.name;
}

TEST(StateFile, TrailingBytesAreIgnored) {
  Bytes bytes = sample_file();
  bytes.insert(bytes.end(), 30, 0xAB);
  StateFile file;
  EXPECT_TRUE(parse_state_file(bytes, true, file));
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(ThumbnailPng, ChunksWithCrcsAndTheExpandedPixels) {
  std::vector<std::uint16_t> pixels(thumbnail_pixels, 0);
  pixels[0] = 31 | 16 << 5 | 1 << 10;  // red 31, green 16, blue 1
  const Bytes png = encode_png(pixels);
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));

  std::size_t at = 8;
  std::vector<std::string> types;
  Bytes idat;
  while (at < png.size()) {
    const std::uint32_t length = be32(png, at);
    const std::string type(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8));
    types.push_back(type);
    // The CRC covers the type and the data but not the length field, hence the start at + 4 and
    // the 4 extra bytes.
    const std::uint32_t crc = std::uint32_t(crc32(0, png.data() + at + 4, length + 4));
    EXPECT_EQ(be32(png, at + 8 + length), crc) << type;
    if (type == "IHDR") {
      EXPECT_EQ(be32(png, at + 8), 240u);
      EXPECT_EQ(be32(png, at + 12), 160u);
      EXPECT_EQ(png[at + 16], 8);
      EXPECT_EQ(png[at + 17], 2);
      EXPECT_EQ(png[at + 20], 0);
    }
    if (type == "IDAT")
      idat.assign(png.begin() + std::ptrdiff_t(at + 8), png.begin() + std::ptrdiff_t(at + 8 + length));
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // 160 rows of one filter byte and 240 * 3 colour bytes: 160 * 721 = 115360.
  Bytes rows(115360);
  uLongf size = uLongf(rows.size());
  ASSERT_EQ(uncompress(rows.data(), &size, idat.data(), uLong(idat.size())), Z_OK);
  ASSERT_EQ(size, 115360u);
  EXPECT_EQ(rows[0], 0) << "filter byte";
  EXPECT_EQ(rows[1], 255);
  // Five bits widen to eight by repeating the top three at the bottom: 16 gives 128 | 4 = 132, and
  // 31 reaches the full 255.
  EXPECT_EQ(rows[2], (16 << 3) | (16 >> 2));
  EXPECT_EQ(rows[3], (1 << 3) | 0);
  EXPECT_EQ(rows[721], 0) << "second row's filter byte";
}

TEST(FormatPlayTime, HoursMinutesSecondsOfEmulatedTime) {
  // The expected values imply about 59.73 frames a second, rounded down: 53 frames are 0.89 s and
  // show as 0, while 216000 are 3616 s.
  EXPECT_EQ(format_play_time(53), "0:00:00");
  EXPECT_EQ(format_play_time(60), "0:00:01");
  EXPECT_EQ(format_play_time(216000), "1:00:16");
  EXPECT_EQ(format_play_time(216000ull * 30), "30:08:12");
}

}  // namespace
}  // namespace quillmere
