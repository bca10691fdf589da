/*
 * Builds the cartridge images and temporary folders that the ROM tests work on. Images come from a
 * generator with fixed seeds, then get a header laid over the noise, so their bytes and hashes are
 * the same on every run. The 16 MiB images and their hashes are built on first use and then shared
 * by reference; tests that need a variant copy them first. The folder classes undo their effect in
 * their destructors.
 */
#include "rom_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "base/sha1.h"
#include "rom/rom_header.h"

namespace quillmere::test {
namespace {

// A xorshift generator: each step depends only on the state before it. The seed must not be zero,
// because a zero state would stay zero and fill the span with zeros.
void fill_pseudo_random(std::span<std::uint8_t> bytes, std::uint64_t seed) {
  std::uint64_t x = seed;
  for (auto& byte : bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    byte = static_cast<std::uint8_t>(x >> 32);
  }
}

std::span<std::uint8_t> header_bytes(Bytes& image) {
  return std::span(image).subspan(rom_header_offset, rom_header_size);
}

// Has to run after the last change to a covered header field, or the header check fails.
void fix_complement(Bytes& image) { image[0xBD] = header_complement(header_bytes(image)); }

Bytes make_supported(std::uint8_t tail) {
  Bytes image(supported_rom_size, tail);
  // Only the first 12 MiB are filled, so the last 4 MiB keep the tail value and can be trimmed and
  // padded back. The header is copied afterwards because the fill would overwrite it.
  fill_pseudo_random(std::span(image).first(12 * mib), 0x9e3779b97f4a7c15ull);
  std::copy(expected_header.begin(), expected_header.end(), image.begin() + rom_header_offset);
  return image;
}

// Cuts text at width and fills a shorter one with zeros: "AB" in a field of 4 gives 'A', 'B', 0,
// 0.
void put_text(Bytes& image, std::size_t address, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width; ++i) image[address + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

}  // namespace

const Bytes& supported_image() {
  static const Bytes image = make_supported(0xFF);
  return image;
}

const std::string& supported_sha1() {
  static const std::string sha1 = sha1_hex(supported_image());
  return sha1;
}

const Bytes& zero_tail_image() {
  static const Bytes image = make_supported(0x00);
  return image;
}

const std::string& zero_tail_sha1() {
  static const std::string sha1 = sha1_hex(zero_tail_image());
  return sha1;
}

Bytes small_rom(std::size_t size, std::string_view title, std::string_view game_code, std::uint8_t version) {
  Bytes image(size);
  // The size is part of the seed, so ROMs of different sizes also differ in content.
  fill_pseudo_random(image, 0x51ed2701u + size);
  put_text(image, 0xA0, 12, title);
  put_text(image, 0xAC, 4, game_code);
  put_text(image, 0xB0, 2, "01");
  image[0xB2] = 0x96;
  std::fill(image.begin() + 0xB3, image.begin() + 0xBC, 0);
  image[0xBC] = version;
  fix_complement(image);
  return image;
}

void set_game_code(Bytes& image, std::string_view game_code) {
  put_text(image, 0xAC, 4, game_code);
  fix_complement(image);
}

void set_version(Bytes& image, std::uint8_t version) {
  image[0xBC] = version;
  fix_complement(image);
}

void patch_title(Bytes& image, std::string_view title) { put_text(image, 0xA0, 12, title); }

Bytes copier_header() {
  Bytes header(512, 0);
  header[0] = 0x80;  // image size in 8 KiB units, low byte
  header[1] = 0x07;
  header[8] = 0xAA;  // device signature bytes
  header[9] = 0xBB;
  return header;
}

Bytes concat(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  Bytes joined(a.begin(), a.end());
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

// size must not exceed the length of bytes, as the end iterator is not checked.
Bytes prefix(std::span<const std::uint8_t> bytes, std::size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + size);
}

void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed ASSERT returns from this function only; the calling test is marked as failed but runs
  // on.
  ASSERT_TRUE(out.good()) << "could not write fixture " << path;
}

ScratchFolder::ScratchFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id keeps runs of the same test from different checkouts apart.
  std::string name =
      std::string("quillmere_") + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(getpid());
  // Names of parameterized tests contain slashes, which would otherwise become nested folders.
  std::replace(name.begin(), name.end(), '/', '_');
  path_ = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // With an error code the removal reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The old folder is stored in the initializer list, before the body changes it.
WorkingFolder::WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace quillmere::test
