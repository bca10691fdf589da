#include "rom/rom_repair.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/sha1.h"

namespace quillmere {
namespace {

// Anything shorter cannot hold a header, so it is never padded up to a full image.
constexpr std::size_t min_candidate_size = rom_header_offset + rom_header_size;

void append_description(std::string& description, std::string_view repair) {
  if (!description.empty()) description += "; ";
  description += repair;
}

// One way of reading a candidate: its first `body.size()` bytes followed by `pad_size`
// copies of `pad`, optionally with the expected header laid over 0xA0-0xBF.
struct Variant {
  std::span<const std::uint8_t> body;
  std::uint8_t pad = 0;
  std::size_t pad_size = 0;
  std::string description;

  std::size_t size() const { return body.size() + pad_size; }
};

// Hashes the variants of one candidate without building them. The body's hash state is kept
// so the 0xFF and 0x00 paddings of the same body share its hashing.
class VariantHasher {
 public:
  explicit VariantHasher(const RomHeader& header) : header_(header) {}

  std::string sha1_of(const Variant& variant, bool restore_header) {
    if (cached_body_.data() != variant.body.data() || cached_body_.size() != variant.body.size()) {
      as_is_.reset();
      restored_.reset();
      cached_body_ = variant.body;
    }
    std::optional<Sha1>& cached = restore_header ? restored_ : as_is_;
    if (!cached) cached = hash_body(variant.body, restore_header);
    Sha1 hasher = *cached;
    std::array<std::uint8_t, 4096> padding;
    padding.fill(variant.pad);
    for (std::size_t left = variant.pad_size; left != 0;) {
      const std::size_t take = std::min(left, padding.size());
      hasher.update(std::span(padding).first(take));
      left -= take;
    }
    return lowercase_hex(hasher.finish());
  }

 private:
  Sha1 hash_body(std::span<const std::uint8_t> body, bool restore_header) const {
    Sha1 hasher;
    if (!restore_header) {
      hasher.update(body);
      return hasher;
    }
    hasher.update(body.first(rom_header_offset));
    hasher.update(header_);
    hasher.update(body.subspan(rom_header_offset + rom_header_size));
    return hasher;
  }

  const RomHeader& header_;
  std::span<const std::uint8_t> cached_body_;
  std::optional<Sha1> as_is_;
  std::optional<Sha1> restored_;
};

std::vector<std::uint8_t> build(const Variant& variant, const RomHeader* header) {
  std::vector<std::uint8_t> image(variant.size(), variant.pad);
  std::copy(variant.body.begin(), variant.body.end(), image.begin());
  if (header != nullptr) std::copy(header->begin(), header->end(), image.begin() + rom_header_offset);
  return image;
}

// The cut or padded forms of one base candidate, in the order they are tried.
std::vector<Variant> variants_of(std::span<const std::uint8_t> base, const std::string& description,
                                 std::size_t target_size) {
  std::vector<Variant> variants;
  const std::size_t size = base.size();
  if (size > target_size) {
    Variant cut{base.first(target_size), 0, 0, description};
    append_description(cut.description, "Cut " + format_size(size - target_size) + " of overdump");
    variants.push_back(std::move(cut));
  } else if (size < target_size) {
    if (size < min_candidate_size) return variants;
    std::string padded = description;
    append_description(padded, "Restored " + format_size(target_size - size) + " of trimmed padding");
    // Flash dumpers trim trailing 0xFF far more often than trailing zeros, so 0xFF goes first.
    variants.push_back({base, 0xFF, target_size - size, padded});
    variants.push_back({base, 0x00, target_size - size, padded});
  } else {
    variants.push_back({base, 0, 0, description});
  }
  return variants;
}

}  // namespace

std::string format_size(std::uint64_t byte_count) {
  if (byte_count % 1048576 == 0) return std::to_string(byte_count / 1048576) + " MiB";
  if (byte_count % 1024 == 0) return std::to_string(byte_count / 1024) + " KiB";
  return std::to_string(byte_count) + " bytes";
}

bool has_copier_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < copier_header_size + min_candidate_size) return false;
  if (header_ok(header_of(bytes))) return false;
  return header_ok(header_of(bytes.subspan(copier_header_size))) || bytes.size() % 1024 == copier_header_size;
}

RepairResult repair_dump(std::span<const std::uint8_t> bytes, std::string_view expected_sha1, std::size_t target_size,
                         const RomHeader& header, std::string_view bytes_sha1) {
  RepairResult result;
  if (expected_sha1.empty()) return result;

  const std::string whole_sha1 = bytes_sha1.empty() ? sha1_hex(bytes) : std::string(bytes_sha1);
  if (whole_sha1 == expected_sha1) {
    result.matched = true;
    result.bytes.assign(bytes.begin(), bytes.end());
    return result;
  }

  struct Base {
    std::span<const std::uint8_t> bytes;
    std::string description;
  };
  std::vector<Base> bases;
  if (has_copier_header(bytes))
    bases.push_back({bytes.subspan(copier_header_size), "Removed a 512-byte copier header"});
  bases.push_back({bytes, ""});

  VariantHasher hasher(header);
  for (const Base& base : bases) {
    for (const Variant& variant : variants_of(base.bytes, base.description, target_size)) {
      // An undescribed variant is the file itself, already compared above.
      if (!variant.description.empty() && variant.size() == target_size &&
          hasher.sha1_of(variant, false) == expected_sha1) {
        result = {true, build(variant, nullptr), variant.description};
        return result;
      }
      const auto found_header = header_of(variant.body);
      if (variant.size() != target_size || found_header.empty() ||
          std::equal(found_header.begin(), found_header.end(), header.begin())) {
        continue;
      }
      if (hasher.sha1_of(variant, true) == expected_sha1) {
        result = {true, build(variant, &header), variant.description};
        append_description(result.description, "Restored the original cartridge header");
        return result;
      }
    }
  }
  return result;
}

}  // namespace quillmere
