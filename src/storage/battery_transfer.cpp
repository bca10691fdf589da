/*
 * Turns save files from other emulators into the 8192-byte battery image, writes that image out
 * again, and keeps numbered backups. An import passes from a size-limited read through checks of
 * extension, leading bytes, length, padding and game header; a refusal at any step returns a
 * result with only its error set. Backups carry their order in their names: making one lists the
 * folder, takes the newest number plus one, writes the copy, then lists again to prune. Nothing is
 * remembered between calls, so the folder itself is the record.
 */
#include "storage/battery_transfer.h"

#include "base/file_io.h"

#include <algorithm>
#include <cctype>
#include <compare>
#include <string_view>
#include <system_error>

namespace quillmere {
namespace {

constexpr const char* save_state_refusal =
    "That is a save state, not a battery save. Save states from other emulators can't be imported; use the "
    "in-game save file instead (.sav or .srm).";
constexpr std::string_view desmume_footer = "|<--Snip above here to create a raw sav";
// Bytes tolerated after a known size: 8192 to 8256 bytes count as the plain image, 32768 to 32832
// as a 32 KiB container.
constexpr std::size_t trailer_limit = 64;
// Each size must be a multiple of battery_image_size, because mirrors_first_block steps through
// whole blocks. The largest stays last, where the static_assert below looks for it.
constexpr std::size_t container_sizes[] = {32768, 65536, 131072};
// The supported game starts its save data with two zero bytes and these letters.
constexpr std::uint8_t game_signature[8] = {0, 0, 'N', 'R', 'H', 'C', 'M', 'E'};

std::string lower_ascii(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool names_save_state(const std::string& file_name) {
  const std::string ext = lower_ascii(std::filesystem::path(file_name).extension().string());
  for (const char* exact : {".state", ".ss", ".st", ".sgm", ".save_state"})
    if (ext == exact) return true;
  // One digit in the last place marks a numbered state: ".ss1" matches, while ".sav" and ".srm"
  // end in a letter and go on to the content checks.
  if (ext.size() == 4 && std::isdigit(static_cast<unsigned char>(ext[3]))) {
    const std::string_view head = std::string_view(ext).substr(0, 3);
    if (head == ".ss" || head == ".st" || head == ".sg" || head == ".ml") return true;
  }
  return ext.starts_with(".state");
}

// The cast to an unsigned byte lets a prefix character above 0x7F, such as the 0x89 before "PNG",
// match where char is signed.
bool begins_with(std::span<const std::uint8_t> data, std::string_view prefix) {
  return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin(),
                                                    [](char a, std::uint8_t b) { return std::uint8_t(a) == b; });
}

bool all_equal(std::span<const std::uint8_t> data, std::uint8_t value) {
  return std::all_of(data.begin(), data.end(), [value](std::uint8_t b) { return b == value; });
}

// Needs data to hold at least `end` bytes, with `end` a multiple of the block size. For 32768 it
// compares the blocks at 8192, 16384 and 24576 with the first.
bool mirrors_first_block(std::span<const std::uint8_t> data, std::size_t end) {
  const auto first = data.first(battery_image_size);
  for (std::size_t at = battery_image_size; at < end; at += battery_image_size)
    if (!std::equal(first.begin(), first.end(), data.begin() + std::ptrdiff_t(at))) return false;
  return true;
}

const std::string image_text = format_save_size(battery_image_size) + " EEPROM";

ImportResult refuse(std::string error) {
  ImportResult result;
  result.error = std::move(error);
  return result;
}

std::string unrecognized_size(std::uint64_t n) {
  return "Unrecognized save size (" + std::to_string(n) + " bytes). " + game_title + " uses a " + image_text +
         " save (" + std::to_string(battery_image_size) + " bytes, .sav or .srm).";
}

// The largest file any recognised layout can be: the largest container with its trailer, and room
// for the DeSmuME footer, which is cut off before the size is looked at.
constexpr std::uint64_t battery_import_limit = 131072 + trailer_limit + 4096;
// The import limit repeats the largest container as a literal; a new last entry in container_sizes
// stops the build here until both agree.
static_assert(container_sizes[std::size(container_sizes) - 1] == 131072);

}  // namespace

std::string format_save_size(std::uint64_t bytes) {
  // Sizes are never rounded: 8192 gives "8 KiB", but 1536 stays "1536 bytes".
  if (bytes < 1024 || bytes % 1024 != 0) return std::to_string(bytes) + " bytes";
  return std::to_string(bytes / 1024) + " KiB";
}

ImportResult convert_battery_save(std::span<const std::uint8_t> file, const std::string& file_name) {
  // Save states are refused by name or leading bytes before the size is looked at, so they get
  // their own message instead of one about an unknown size.
  if (names_save_state(file_name)) return refuse(save_state_refusal);
  if (begins_with(file, "RASTATE") || begins_with(file, "\x89PNG") || begins_with(file, "RZIP"))
    return refuse(save_state_refusal);

  std::string description;
  std::span<const std::uint8_t> data = file;
  if (data.size() >= 40) {
    const auto cut = std::search(data.begin(), data.end(), desmume_footer.begin(), desmume_footer.end(),
                                 [](std::uint8_t a, char b) { return a == std::uint8_t(b); });
    if (cut != data.end()) {
      // The sizes below are judged without the footer: 65536 bytes in front of it count as a 64
      // KiB container. The description keeps the DeSmuME prefix and gains the layout after it.
      data = data.first(std::size_t(cut - data.begin()));
      description = "DeSmuME .dsv, ";
    }
  }

  const std::size_t n = data.size();
  if (n >= battery_image_size && n <= battery_image_size + trailer_limit) {
    if (n == battery_image_size) description += "raw " + image_text;
    else description += image_text + " with " + std::to_string(n - battery_image_size) + " extra bytes (ignored)";
  } else {
    // The ranges do not overlap, so at most one container fits: 131088 bytes match 131072 with a
    // 16-byte trailer. The trailer's content is not examined.
    const std::size_t* container = std::find_if(std::begin(container_sizes), std::end(container_sizes),
                                                [n](std::size_t k) { return k <= n && n <= k + trailer_limit; });
    if (container == std::end(container_sizes)) {
      if (n == 0) return refuse("The file is empty.");
      return refuse(unrecognized_size(n));
    }
    const std::size_t k = *container;
    const auto extra = data.subspan(battery_image_size, k - battery_image_size);
    const bool mirrored = mirrors_first_block(data, k);
    // The space after the first 8 KiB must repeat that block exactly or hold a single fill value
    // throughout; a mix of 0xFF and 0x00 is refused.
    if (!mirrored && !all_equal(extra, 0xFF) && !all_equal(extra, 0x00))
      return refuse("This save is " + format_save_size(k) +
                    " and its extra data is not padding, so it is from another game. " + game_title + " uses a " +
                    image_text + " save.");
    description += format_save_size(k) + " save (" + (mirrored ? "mirrored" : "padded") + "), first " +
                   format_save_size(battery_image_size) + " used";
  }
  // Both branches above guarantee at least 8192 bytes, so this cut and the header comparison below
  // stay in range.
  data = data.first(battery_image_size);

  ImportResult result;
  // An image of one fill value has no header to find, so it is accepted with a note. A single
  // differing byte sends it to the header check instead.
  if (all_equal(data, 0xFF) || all_equal(data, 0x00)) {
    result.note = "This save is blank, so importing it starts the game with no progress.";
  } else if (!std::equal(std::begin(game_signature), std::end(game_signature), data.begin())) {
    return refuse(std::string("This save doesn't belong to ") + game_title + " (its game header is missing).");
  }
  result.ok = true;
  result.description = std::move(description);
  result.bytes.assign(data.begin(), data.end());
  return result;
}

ImportResult import_battery_file(const std::filesystem::path& file) {
  // The size decides first: a huge file is refused without being read.
  FileRead read = read_regular_file(file, battery_import_limit);
  if (read.problem == ReadProblem::too_large) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // If the size cannot be queried, one more than the limit (135233) is shown in its place, so
    // the message still has a number.
    return refuse(unrecognized_size(error ? battery_import_limit + 1 : size));
  }
  if (!read.ok()) {
    // u8string gives UTF-8 whatever the platform's narrow path encoding is.
    const std::u8string path = file.u8string();
    return refuse("Could not read " + std::string(path.begin(), path.end()));
  }
  const std::u8string name = file.filename().u8string();
  return convert_battery_save(read.bytes, std::string(name.begin(), name.end()));
}

std::vector<std::uint8_t> fit_battery_image(std::vector<std::uint8_t> bytes) {
  bytes.resize(battery_image_size, 0xFF);
  return bytes;
}

std::filesystem::path backups_folder(const std::filesystem::path& battery_path) {
  return battery_path.parent_path() / "backups";
}

namespace {

constexpr std::size_t stamp_size = 15;  // "%Y%m%d-%H%M%S"

bool is_stamp(std::string_view text) {
  if (text.size() != stamp_size) return false;
  // Index 8 is the dash between date and time, as in "20250309-140559". Only the shape is tested,
  // so an impossible date still passes.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i == 8 ? text[i] != '-' : std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  return true;
}

// Decimal digits only, short enough for an unsigned long; 0 when they are not that.
unsigned long counter_of(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return std::stoul(std::string(digits));
}

// Where a backup stands among the others. Backups are numbered as they are made ("-n12" after the
// time), so the order never follows the clock back; names of earlier versions, without a number,
// come before every numbered one, ordered by their time and then their counter within that second.
struct BackupOrder {
  // The defaulted comparison goes through the fields as declared, so their order is the sorting
  // rule: number, then stamp, then counter.
  unsigned long number = 0;
  std::string stamp;
  // A name without a counter counts as 1, which puts it before the "-2" of the same second.
  unsigned long counter = 1;
  auto operator<=>(const BackupOrder&) const = default;
};

// prefix_size covers the stem and its dash, and the name must be at least that long or substr
// throws. "game-20250309-140559-n12.sav" with a prefix of 5 gives number 12 and the stamp
// "20250309-140559".
BackupOrder backup_order(const std::filesystem::path& backup, std::size_t prefix_size) {
  const std::string rest = backup.stem().string().substr(prefix_size);
  BackupOrder order{0, rest};
  if (!is_stamp(std::string_view(rest).substr(0, std::min(rest.size(), stamp_size)))) return order;
  order.stamp = rest.substr(0, stamp_size);
  const std::string_view tail = std::string_view(rest).substr(stamp_size);
  if (tail.starts_with("-n")) order.number = counter_of(tail.substr(2));
  else if (tail.starts_with("-") && counter_of(tail.substr(1)) != 0) order.counter = counter_of(tail.substr(1));
  else if (!tail.empty()) order.stamp = rest;  // not a name the backups are given: ordered by its text alone
  return order;
}

}  // namespace

std::filesystem::path backup_battery_save(const std::filesystem::path& battery_path,
                                          const std::filesystem::path& backups_dir, int keep, std::time_t now) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(battery_path, error)) return {};
  std::filesystem::create_directories(backups_dir, error);

  char stamp[32] = {};
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = battery_path.stem().string();
  const auto existing = list_backups(backups_dir, stem);
  // The list is newest first, so its front holds the highest number. Names without a number read
  // as 0, which makes the first numbered backup 1.
  unsigned long number = existing.empty() ? 1 : backup_order(existing.front(), stem.size() + 1).number + 1;
  std::filesystem::path target;
  do {
    // exists follows links and reports a dangling one as absent; is_symlink makes such a name
    // count as taken too.
    target = backups_dir / (stem + "-" + stamp + "-n" + std::to_string(number++) + ".sav");
  } while (std::filesystem::exists(target, error) || std::filesystem::is_symlink(target, error));

  // Through a temporary file, so an interrupted copy never looks like a whole backup.
  const auto bytes = read_file(battery_path);
  if (!bytes || !write_file_atomic(target, *bytes)) return {};

  // The new backup has the highest number, so it is never among those pruned.
  const auto backups = list_backups(backups_dir, stem);
  // A `keep` below 1 counts as 1. With 10 to keep and 12 present, indices 10 and 11, the two
  // oldest, are removed.
  for (std::size_t i = std::size_t(std::max(keep, 1)); i < backups.size(); ++i)
    if (backups[i] != target) std::filesystem::remove(backups[i], error);
  return std::filesystem::is_regular_file(target, error) ? target : std::filesystem::path();
}

std::string backup_refused(const std::filesystem::path& backups_dir) {
  const std::u8string folder = backups_dir.u8string();
  return "The current save could not be backed up into " + std::string(folder.begin(), folder.end()) +
         ", so it was not replaced.";
}

std::vector<std::filesystem::path> list_backups(const std::filesystem::path& backups_dir, const std::string& stem) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  const std::string prefix = stem + "-";
  // With the error_code forms a missing or unreadable folder ends the loop instead of throwing,
  // and whatever was found until then is returned.
  for (std::filesystem::directory_iterator it(backups_dir, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& path = it->path();
    if (path.filename().string().starts_with(prefix) && path.extension() == ".sav") found.push_back(path);
  }
  // Descending order is what backup_battery_save relies on, both for taking the front as the
  // newest and for pruning from the back.
  std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
    return backup_order(a, prefix.size()) > backup_order(b, prefix.size());
  });
  return found;
}

std::string backup_date_label(const std::filesystem::path& backup) {
  // The time follows the stem, which may hold a dash itself: the last "-" + time that ends the name
  // or is followed by a counter ("-2", "-n12").
  const std::string stem = backup.stem().string();
  // For "game-20250309-140559-n12" the last two dashes have fewer than 15 characters after them,
  // and the third from the end starts the time. The at > 0 test keeps at - 1 from wrapping to
  // npos, which would search the whole name again.
  for (std::size_t at = stem.rfind('-'); at != std::string::npos && at > 0; at = stem.rfind('-', at - 1)) {
    if (at + 1 + stamp_size > stem.size()) continue;
    const std::string_view t = std::string_view(stem).substr(at + 1, stamp_size);
    const std::string_view after = std::string_view(stem).substr(at + 1 + stamp_size);
    const bool counted = after.empty() || (after.starts_with("-n") && counter_of(after.substr(2)) != 0) ||
                         (after.starts_with("-") && counter_of(after.substr(1)) != 0);
    if (!is_stamp(t) || !counted) continue;
    return std::string(t.substr(0, 4)) + "-" + std::string(t.substr(4, 2)) + "-" + std::string(t.substr(6, 2)) + " " +
           std::string(t.substr(9, 2)) + ":" + std::string(t.substr(11, 2)) + ":" + std::string(t.substr(13, 2));
  }
  return stem;
}

TransferMessage export_battery_save(const std::filesystem::path& battery_path, std::filesystem::path destination) {
  const auto bytes = read_file(battery_path);
  if (!bytes) return {"There is no save to export yet. Play the game first.", true};
  if (!destination.has_extension()) destination += ".sav";
  // Fitting makes the exported file exactly 8192 bytes even when the battery file on disk is
  // shorter or longer.
  if (!write_file_atomic(destination, fit_battery_image(*bytes)))
    return {"Could not write " + destination.string(), true};
  return {"Exported to " + destination.string() + " (raw " + std::to_string(battery_image_size / 1024) +
              " KiB, works in mGBA, VBA-M and RetroArch).",
          false};
}

}  // namespace quillmere
