/*
 * Writes and reads save-state files, and turns their thumbnails into PNGs. The writer appends the
 * header fields and then two blobs, thumbnail before snapshot; parse_state_file walks the same
 * sequence with a Reader, so a change to the order or width of a field must be made on both sides.
 * Numbers are little-endian, and strings and blobs carry their sizes in front. The reader checks
 * each size against a limit and against the bytes left before using it.
 */
#include "storage/state_file.h"

#include "base/file_io.h"
#include "build_version.h"
#include "storage/png_image.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace quillmere {
namespace {

constexpr char state_magic[8] = {'K', 'W', 'R', 'N', 'S', 'T', 'A', 'T'};
constexpr std::uint32_t state_version = 1;
constexpr std::uint32_t method_stored = 0;
constexpr std::uint32_t method_zlib = 1;
constexpr std::size_t header_string_limit = 64;
// Wider than the 200 bytes the writer stores, so the reader also accepts somewhat longer labels.
constexpr std::size_t label_read_limit = 256;
// Data that doesn't compress can come out of zlib slightly larger than it went in; with this
// allowance a 76800-byte thumbnail may take up to 77824 stored bytes.
constexpr std::size_t blob_slack = 1024;
// The header file spells these sizes as plain numbers; the asserts stop the build if a limit
// changes on one side only.
static_assert(state_header_limit == 8 + 4 + (4 + header_string_limit) * 2 + 8 + 8 + 4 + label_read_limit);
static_assert(state_preview_limit == state_header_limit + 12 + thumbnail_bytes + blob_slack);

// Lowest byte first: 0x01020304 is written as 04 03 02 01.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void put_string(std::vector<std::uint8_t>& out, std::string_view text) {
  put32(out, std::uint32_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Three 32-bit words come before the data: method, raw size, stored size. The data is kept raw
// only when compression fails, not when it merely saves nothing.
void put_blob(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> raw) {
  std::vector<std::uint8_t> packed(compressBound(uLong(raw.size())));
  uLongf packed_size = uLongf(packed.size());
  if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 6) != Z_OK) {
    put32(out, method_stored);
    put32(out, std::uint32_t(raw.size()));
    put32(out, std::uint32_t(raw.size()));
    out.insert(out.end(), raw.begin(), raw.end());
    return;
  }
  put32(out, method_zlib);
  put32(out, std::uint32_t(raw.size()));
  put32(out, std::uint32_t(packed_size));
  out.insert(out.end(), packed.begin(), packed.begin() + std::ptrdiff_t(packed_size));
}

// Reads forward through the file; every read checks what is left.
struct Reader {
  // A view only: the caller's buffer must outlive the Reader and the spans that take hands out.
  std::span<const std::uint8_t> bytes;
  // Must not pass bytes.size(), or the unsigned subtraction in the checks would wrap. They compare
  // with the remainder instead of adding to the position, which could overflow.
  std::size_t at = 0;

  bool u32(std::uint32_t& v) {
    if (bytes.size() - at < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes[at + i]) << (8 * i);
    at += 4;
    return true;
  }
  bool u64(std::uint64_t& v) {
    if (bytes.size() - at < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(bytes[at + i]) << (8 * i);
    at += 8;
    return true;
  }
  // Copies nothing, and leaves the position alone when too few bytes remain.
  bool take(std::size_t n, std::span<const std::uint8_t>& out) {
    if (bytes.size() - at < n) return false;
    out = bytes.subspan(at, n);
    at += n;
    return true;
  }
  bool string(std::size_t limit, std::string& out) {
    std::uint32_t n = 0;
    std::span<const std::uint8_t> text;
    if (!u32(n) || n > limit || !take(n, text)) return false;
    out.assign(text.begin(), text.end());
    return true;
  }
  bool blob(std::size_t limit, std::vector<std::uint8_t>& out) {
    std::uint32_t method = 0, raw = 0, stored = 0;
    std::span<const std::uint8_t> data;
    if (!u32(method) || !u32(raw) || !u32(stored)) return false;
    // Both sizes are checked before the output is resized, so a damaged length can't ask for more
    // memory than the limit.
    if (stored > limit + blob_slack || raw > limit || !take(stored, data)) return false;
    if (method == method_stored) {
      if (stored != raw) return false;
      out.assign(data.begin(), data.end());
      return true;
    }
    if (method != method_zlib) return false;
    out.resize(raw);
    // zlib takes the capacity here and replaces it with the number of bytes written, which must
    // equal the raw size the file declares.
    uLongf inflated = raw;
    uLong consumed = stored;
    // uncompress2 fails on a short stream and stops at the buffer's end on a long one; the size
    // check catches the rest.
    if (uncompress2(out.data(), &inflated, data.data(), &consumed) != Z_OK || inflated != raw) return false;
    return true;
  }
};

// Always returns false, so a caller can set the message and leave in one statement.
bool fail(std::string* message, const char* text) {
  if (message) *message = text;
  return false;
}

}  // namespace

std::vector<std::uint8_t> build_state_header(const std::string& rom_sha1, const std::string& creator,
                                             std::uint64_t saved_at, std::uint64_t play_frames,
                                             const std::string& label) {
  std::vector<std::uint8_t> out(state_magic, state_magic + 8);
  put32(out, state_version);
  put_string(out, rom_sha1);
  put_string(out, creator);
  put64(out, saved_at);
  put64(out, play_frames);
  put_string(out, std::string_view(label).substr(0, state_label_stored));
  return out;
}

std::vector<std::uint8_t> build_state_file(const std::string& rom_sha1, std::uint64_t saved_at,
                                           std::uint64_t play_frames, const std::string& label,
                                           std::span<const std::uint16_t> thumbnail,
                                           std::span<const std::uint8_t> snapshot) {
  std::vector<std::uint8_t> out =
      build_state_header(rom_sha1, std::string("quillmere ") + build::version, saved_at, play_frames, label);
  std::vector<std::uint8_t> pixels;
  pixels.reserve(thumbnail.size() * 2);
  // Low byte first, as parse_state_file joins them: 0x7C1F becomes 1F 7C.
  for (std::uint16_t p : thumbnail) {
    pixels.push_back(std::uint8_t(p));
    pixels.push_back(std::uint8_t(p >> 8));
  }
  put_blob(out, pixels);
  put_blob(out, snapshot);
  return out;
}

bool parse_state_file(std::span<const std::uint8_t> bytes, bool want_snapshot, StateFile& out, std::string* message) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), state_magic, 8) != 0) return fail(message, state_not_ours);
  Reader in{bytes, 8};
  std::uint32_t version = 0;
  // The result needs no test: the size check above guarantees the eight magic bytes and these
  // four.
  in.u32(version);
  if (version != state_version) return fail(message, state_other_version);

  // Filled apart from the caller's object and moved over at the end, so a failure leaves out as it
  // was.
  StateFile file;
  std::vector<std::uint8_t> pixels;
  const bool header = in.string(header_string_limit, file.rom_sha1) && in.string(header_string_limit, file.creator) &&
                      in.u64(file.saved_at) && in.u64(file.play_frames) && in.string(label_read_limit, file.label);
  // Must be noted before the first blob is read, since that moves the position on.
  file.blobs_offset = in.at;
  // The exact pixel size is required because the loop below indexes every byte pair without
  // checking.
  if (!header || !in.blob(thumbnail_bytes, pixels) || pixels.size() != thumbnail_bytes)
    return fail(message, state_damaged);
  if (want_snapshot && !in.blob(state_snapshot_limit, file.snapshot)) return fail(message, state_damaged);
  if (want_snapshot) file.end_offset = in.at;
  file.thumbnail.resize(thumbnail_pixels);
  for (std::size_t i = 0; i < thumbnail_pixels; ++i)
    file.thumbnail[i] = std::uint16_t(pixels[2 * i] | pixels[2 * i + 1] << 8);
  out = std::move(file);
  return true;
}

std::vector<std::uint8_t> encode_png(std::span<const std::uint16_t> thumbnail) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(thumbnail.size() * 3);
  // Red sits in the lowest five bits, then green, then blue; bit 15 is ignored. A full channel of
  // 31 expands to 248 | 7 = 255.
  for (const std::uint16_t p : thumbnail) {
    rgb.push_back(expand_channel(p & 31));
    rgb.push_back(expand_channel((p >> 5) & 31));
    rgb.push_back(expand_channel((p >> 10) & 31));
  }
  return encode_png_rgb(rgb, thumbnail_width, thumbnail_height);
}

bool write_png(const std::filesystem::path& path, std::span<const std::uint16_t> thumbnail) {
  // A wrong pixel count is refused before encoding, and a failed encoding writes no file.
  if (thumbnail.size() != thumbnail_pixels) return false;
  const std::vector<std::uint8_t> png = encode_png(thumbnail);
  return !png.empty() && write_file_atomic(path, png);
}

// Part seconds are dropped: 216000 frames last a little over 3616 seconds and give "1:00:16".
// Hours are neither padded nor wrapped into days.
std::string format_play_time(std::uint64_t play_frames) {
  // One frame is 280896 cycles of the 16777216 Hz clock.
  const unsigned long long seconds = (unsigned long long)(play_frames * 280896ull / 16777216ull);
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", seconds / 3600, (seconds / 60) % 60, seconds % 60);
  return text;
}

}  // namespace quillmere
