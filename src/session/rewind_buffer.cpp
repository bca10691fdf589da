// Rewind history. Consecutive snapshots differ in a few kilobytes (registers, the stack, the
// picture's line state), so the scan skips equal 8-byte words and only the differing runs are kept.
// The finished picture is the exception: while the camera moves nearly all of it changes, so it is
// first predicted from the newer picture moved (rewind_picture.h) and only the misses are kept.
#include "session/rewind_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <numeric>

#include "core/machine.h"
#include "core/snapshot/snapshot.h"
#include "session/rewind_picture.h"

namespace quillmere {

namespace {

void put_leb128(std::vector<std::uint8_t>& out, std::size_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

bool get_leb128(std::span<const std::uint8_t> in, std::size_t& pos, std::uint64_t& value) {
  value = 0;
  for (unsigned shift = 0;; shift += 7) {
    if (pos >= in.size() || shift >= 64) return false;
    const std::uint8_t byte = in[pos++];
    const std::uint64_t bits = byte & 0x7F;
    if (shift == 63 && bits > 1) return false;  // more than 64 bits
    value |= bits << shift;
    if (!(byte & 0x80)) return true;
  }
}

std::uint64_t word_at(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Whether the 64 bytes at `a` and `b` are all equal: the differences of four 16-byte lanes folded
// into one test (vector registers on any target GCC and Clang build for).
bool block_equal(const std::uint8_t* a, const std::uint8_t* b) {
  using Lane = std::uint64_t __attribute__((vector_size(16)));
  Lane any{};
  for (int i = 0; i < 64; i += 16) {
    Lane x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    any |= x ^ y;
  }
  return (any[0] | any[1]) == 0;
}

// First position at or after `pos` where the two images differ, or `size`. Most of a snapshot is
// unchanged, so whole 64-byte blocks are skipped first.
std::size_t next_difference(const std::uint8_t* a, const std::uint8_t* b, std::size_t pos, std::size_t size) {
  while (pos + 64 <= size && block_equal(a + pos, b + pos)) pos += 64;
  while (pos + 8 <= size && word_at(a + pos) == word_at(b + pos)) pos += 8;
  while (pos < size && a[pos] == b[pos]) ++pos;
  return pos;
}

// One past the last byte of the run that begins with a difference at `start`: the run goes on until
// 8 consecutive bytes are equal. Works a word at a time: an 8-byte stretch of equal bytes lies either
// inside one word or across the end of one word and the start of the next.
std::size_t run_end(const std::uint8_t* a, const std::uint8_t* b, std::size_t start, std::size_t size) {
  std::size_t end = start + 1;
  std::size_t equal = 0;  // equal bytes just before `pos`
  std::size_t pos = start + 1;
  while (pos + 8 <= size) {
    const std::uint64_t x = word_at(a + pos) ^ word_at(b + pos);
    if (x == 0) {
      equal += 8;
      if (equal >= 8) return end;
    } else {
      const std::size_t leading = static_cast<std::size_t>(__builtin_ctzll(x)) / 8;  // lowest address first
      if (equal + leading >= 8) return end;
      const std::size_t trailing = static_cast<std::size_t>(__builtin_clzll(x)) / 8;
      end = pos + 8 - trailing;
      equal = trailing;
    }
    pos += 8;
  }
  for (; pos < size && equal < 8; ++pos) {
    if (a[pos] != b[pos]) {
      equal = 0;
      end = pos + 1;
    } else {
      ++equal;
    }
  }
  return end;
}

// Appends the runs where a[0, size) and b[0, size) differ, at `offset` in the whole image; `last_end` is
// where the previous run ended in the whole image and moves to the end of the last run appended.
void append_runs(const std::uint8_t* a, const std::uint8_t* b, std::size_t size, std::size_t offset,
                 std::size_t& last_end, std::vector<std::uint8_t>& out) {
  std::size_t pos = next_difference(a, b, 0, size);
  while (pos < size) {
    const std::size_t start = pos;
    const std::size_t end = run_end(a, b, start, size);
    put_leb128(out, offset + start - last_end);
    put_leb128(out, end - start);
    const std::size_t at = out.size();
    out.resize(at + (end - start));
    std::uint8_t* dst = out.data() + at;
    for (std::size_t i = start; i < end; ++i) *dst++ = a[i] ^ b[i];
    last_end = offset + end;
    pos = next_difference(a, b, end, size);
  }
}

// Machine snapshots carry the finished picture, which is kept in an entry as a prediction from the
// newer picture plus XOR runs for what it misses; other images are XOR runs alone.
bool holds_picture(std::size_t snapshot_bytes) { return snapshot_bytes == snapshot_size; }

}  // namespace

void encode_delta(std::span<const std::uint8_t> newer, std::span<const std::uint8_t> older,
                  std::vector<std::uint8_t>& out) {
  out.clear();
  std::size_t last_end = 0;
  append_runs(newer.data(), older.data(), newer.size(), 0, last_end, out);
}

bool apply_delta(std::span<const std::uint8_t> delta, std::span<std::uint8_t> image) {
  std::size_t in = 0;
  std::size_t at = 0;
  while (in < delta.size()) {
    std::uint64_t skip = 0;
    std::uint64_t length = 0;
    if (!get_leb128(delta, in, skip) || !get_leb128(delta, in, length)) return false;
    if (skip > image.size() - at) return false;
    at += skip;
    if (length > image.size() - at || length > delta.size() - in) return false;
    for (std::uint64_t i = 0; i < length; ++i) image[at + i] ^= delta[in + i];
    at += length;
    in += length;
  }
  return true;
}

void RewindBuffer::set_length(int seconds) {
  const std::size_t tens = std::size_t(std::max(seconds, 10)) / 10;
  running_entries_ = std::size_t(std::max(seconds, 10)) * entries_per_second;
  running_bytes_ = std::min(tens * byte_limit_running, byte_limit_longest);
}

void RewindBuffer::follow(GameId game) {
  if (game == owner_) return;
  clear();
  owner_ = game;
  capture_counter_ = 0;
}

void RewindBuffer::capture(const Machine& machine) {
  if (++capture_counter_ <= 1) return;
  capture_counter_ = 0;
  entry_limit_ = running_entries_;
  byte_limit_ = running_bytes_;
  trim();
  machine.save_snapshot_into(next_);
  push_next();
}

void RewindBuffer::push(std::span<const std::uint8_t> snapshot) {
  next_.assign(snapshot.begin(), snapshot.end());
  push_next();
}

void RewindBuffer::push_next() {
  if (base_.empty() || base_.size() != next_.size() || entry_limit_ == 0) {
    entries_.clear();
    total_ = 0;
  } else {
    // Encoded into a buffer that keeps its capacity, then kept in storage of about its size.
    encode_entry();
    total_ += scratch_.size();
    entries_.push_back(take_storage(scratch_.size()));
    entries_.back().assign(scratch_.begin(), scratch_.end());
  }
  base_.swap(next_);
  trim();
}

std::span<const std::uint8_t> RewindBuffer::step_back() {
  if (entries_.empty()) return {};
  if (!apply_entry(entries_.back())) {
    clear();
    return {};
  }
  drop(entries_.back());
  entries_.pop_back();
  return base_;
}

void RewindBuffer::encode_entry() {
  if (!holds_picture(next_.size())) {
    encode_delta(next_, base_, scratch_);
    return;
  }
  // The older picture as predicted from the newer one stands in for it, so the runs over the picture
  // hold only what the prediction misses: XORed into the prediction they give the older picture back.
  const std::size_t picture_at = snapshot_frame_buffer_offset;
  const std::span<const std::uint8_t> older_picture(base_.data() + picture_at, picture_bytes);
  const std::span<const std::uint8_t> newer_picture(next_.data() + picture_at, picture_bytes);
  PictureShifts shifts;
  find_picture_shifts(older_picture, newer_picture, shifts, recent_shift_);
  const std::uint8_t* predicted = newer_picture.data();  // a still picture predicts itself
  if (picture_moved(shifts)) {
    picture_scratch_.resize(picture_bytes);
    predict_picture(newer_picture, shifts, picture_scratch_);
    predicted = picture_scratch_.data();
  }

  scratch_.clear();
  put_picture_shifts(shifts, scratch_);
  std::size_t last_end = 0;
  append_runs(next_.data(), base_.data(), picture_at, 0, last_end, scratch_);
  append_runs(predicted, older_picture.data(), picture_bytes, picture_at, last_end, scratch_);
  const std::size_t after = picture_at + picture_bytes;
  append_runs(next_.data() + after, base_.data() + after, next_.size() - after, after, last_end, scratch_);
}

bool RewindBuffer::apply_entry(std::span<const std::uint8_t> entry) {
  if (!holds_picture(base_.size())) return apply_delta(entry, base_);
  std::size_t pos = 0;
  PictureShifts shifts;
  if (!get_picture_shifts(entry, pos, shifts)) return false;
  if (picture_moved(shifts)) {
    const std::span<std::uint8_t> picture(base_.data() + snapshot_frame_buffer_offset, picture_bytes);
    picture_scratch_.assign(picture.begin(), picture.end());
    predict_picture(picture_scratch_, shifts, picture);
  }
  return apply_delta(entry.subspan(pos), base_);
}

void RewindBuffer::clear() {
  entries_.clear();
  total_ = 0;
  base_.clear();
  dropped_ = {};
}

void RewindBuffer::trim() {
  while (!entries_.empty() && (entries_.size() > entry_limit_ || total_ > byte_limit_)) {
    drop(entries_.front());
    entries_.pop_front();
  }
  // Checked in debug and sanitizer builds: the history keeps within its limits, and delta_bytes()
  // counts exactly the entries it holds.
  assert(entries_.size() <= entry_limit_ && (entries_.empty() || total_ <= byte_limit_));
  assert(total_ == std::accumulate(entries_.begin(), entries_.end(), std::size_t{0},
                                   [](std::size_t sum, const std::vector<std::uint8_t>& e) { return sum + e.size(); }));
}

void RewindBuffer::drop(std::vector<std::uint8_t>& entry) {
  total_ -= entry.size();
  dropped_ = std::move(entry);
}

std::vector<std::uint8_t> RewindBuffer::take_storage(std::size_t size) {
  std::vector<std::uint8_t> storage = std::move(dropped_);
  dropped_.clear();
  // Storage much larger than needed would hold memory the limits do not count; a fresh one is exact.
  if (storage.capacity() < size || storage.capacity() - size > size / 4) storage = {};
  return storage;
}

std::size_t RewindBuffer::memory_bytes() const {
  std::size_t bytes =
      base_.capacity() + next_.capacity() + scratch_.capacity() + dropped_.capacity() + picture_scratch_.capacity();
  for (const std::vector<std::uint8_t>& entry : entries_) bytes += entry.capacity();
  return bytes;
}

}  // namespace quillmere
