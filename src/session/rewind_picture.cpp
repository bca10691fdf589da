// Predicting the older picture of a rewind entry from the newer one. Only the choice of shifts is a
// guess; whatever it misses is kept in the entry's XOR runs, so a poor choice costs bytes, never
// exactness.
#include "session/rewind_picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace quillmere {

namespace {

constexpr int width = static_cast<int>(screen_width);
constexpr int height = static_cast<int>(screen_height);
constexpr std::size_t row_bytes = 2 * screen_width;
// Misses are counted on every fourth pixel of a row.
constexpr int sample_step = 4;
// A row whose best candidate misses more than a quarter of its sampled pixels makes the picture searched.
constexpr int poor_row = width / sample_step / 4;
// The rows searched for the picture's moves: far enough from the edges that every move within the
// window has a source row, spread so that one of them likely shows the moving scene.
constexpr int searched_rows[] = {height / 5, 2 * height / 5, 3 * height / 5, 4 * height / 5};

bool fits(RowShift s, int y) {
  return std::abs(s.dx) <= picture_max_shift && std::abs(s.dy) <= picture_max_shift && y + s.dy >= 0 &&
         y + s.dy < height;
}

// The columns of the older row that lie inside the newer picture under shift dx.
int first_inside(int dx) { return std::max(0, -dx); }
int end_inside(int dx) { return std::min(width, width - dx); }

std::uint16_t pixel(const std::uint8_t* row, int x) {
  std::uint16_t p;
  std::memcpy(&p, row + 2 * x, 2);
  return p;
}

class RowMatcher {
 public:
  RowMatcher(const std::uint8_t* older, const std::uint8_t* newer) : older_(older), newer_(newer) {}

  // Whether every pixel of the older row that the shift reads from inside the newer picture is equal.
  bool matches(int y, RowShift s) const {
    const int x0 = first_inside(s.dx);
    const int x1 = end_inside(s.dx);
    return std::memcmp(older_row(y) + 2 * x0, newer_row(y, s) + 2 * (x0 + s.dx), 2 * std::size_t(x1 - x0)) == 0;
  }

  // Sampled pixels the prediction misses, the columns outside included; counting stops at `limit`.
  int misses(int y, RowShift s, int limit) const {
    constexpr int step = sample_step;
    const std::uint8_t* a = older_row(y);
    const std::uint8_t* b = newer_row(y, s);
    const int x0 = first_inside(s.dx);
    const int x1 = end_inside(s.dx);
    int count = (x0 + step - 1) / step + (width - x1 + step - 1) / step;
    for (int x = (x0 + step - 1) / step * step; x < x1 && count < limit; x += step)
      count += pixel(a, x) != pixel(b, x + s.dx);
    return count;
  }

 private:
  const std::uint8_t* older_row(int y) const { return older_ + std::size_t(y) * row_bytes; }
  const std::uint8_t* newer_row(int y, RowShift s) const { return newer_ + std::size_t(y + s.dy) * row_bytes; }
  const std::uint8_t* older_;
  const std::uint8_t* newer_;
};

// The shift within the window that misses the fewest sampled pixels of row y, when one fits the row
// well (misses at most poor_row): counting stops at that bound, so shifts that do not fit cost little.
std::optional<RowShift> search_row(const RowMatcher& m, int y) {
  std::optional<RowShift> best;
  int best_misses = poor_row + 1;
  for (int dy = -picture_max_shift; dy <= picture_max_shift; ++dy) {
    for (int dx = -picture_max_shift; dx <= picture_max_shift; ++dx) {
      const RowShift s{static_cast<std::int8_t>(dx), static_cast<std::int8_t>(dy)};
      if (!fits(s, y)) continue;
      const int misses = m.misses(y, s, best_misses);
      if (misses < best_misses) {
        best_misses = misses;
        best = s;
      }
    }
  }
  return best;
}

// The shifts tried on every row: the row above's, none, the last one chosen, and what the search found.
class Candidates {
 public:
  explicit Candidates(RowShift recent) { add(recent); }
  void add(RowShift s) {
    if (std::find(list_, list_ + count_, s) == list_ + count_ && count_ < capacity) list_[count_++] = s;
  }
  // The first that predicts row y exactly (columns outside aside), else the one missing fewest.
  // `misses` is then that one's sampled misses, or 0 for an exact row.
  RowShift best_for(const RowMatcher& m, int y, RowShift above, int& misses) const {
    RowShift tried[2 + capacity] = {above, RowShift{}};
    const std::size_t n = 2 + count_;
    std::copy(list_, list_ + count_, tried + 2);
    for (std::size_t i = 0; i < n; ++i) {
      if (fits(tried[i], y) && m.matches(y, tried[i])) {
        misses = 0;
        return tried[i];
      }
    }
    RowShift best{};
    misses = width + 1;
    for (std::size_t i = 0; i < n; ++i) {
      if (!fits(tried[i], y)) continue;
      const int count = m.misses(y, tried[i], misses);
      if (count < misses) {
        misses = count;
        best = tried[i];
      }
    }
    return best;
  }

 private:
  static constexpr std::size_t capacity = 1 + std::size(searched_rows);
  RowShift list_[capacity];
  std::size_t count_ = 0;
};

}  // namespace

void find_picture_shifts(std::span<const std::uint8_t> older, std::span<const std::uint8_t> newer,
                         PictureShifts& shifts, RowShift& recent) {
  const RowMatcher m(older.data(), newer.data());
  Candidates candidates(recent);
  bool searched = false;
  for (int y = 0; y < height; ++y) {
    const RowShift above = y > 0 ? shifts[std::size_t(y - 1)] : recent;
    int misses = 0;
    RowShift best = candidates.best_for(m, y, above, misses);
    if (misses > poor_row && !searched) {
      // The picture moved some new way: once per picture, the window is searched on a few rows.
      searched = true;
      for (int row : searched_rows) {
        int row_misses = 0;
        candidates.best_for(m, row, RowShift{}, row_misses);
        if (row_misses == 0) continue;
        if (const std::optional<RowShift> found = search_row(m, row)) candidates.add(*found);
      }
      best = candidates.best_for(m, y, above, misses);
    }
    shifts[std::size_t(y)] = best;
    if (best != RowShift{}) recent = best;
  }
}

bool picture_moved(const PictureShifts& shifts) {
  return std::any_of(shifts.begin(), shifts.end(), [](RowShift s) { return s != RowShift{}; });
}

void predict_picture(std::span<const std::uint8_t> newer, const PictureShifts& shifts, std::span<std::uint8_t> out) {
  for (int y = 0; y < height; ++y) {
    const RowShift s = shifts[std::size_t(y)];
    const std::uint8_t* src = newer.data() + std::size_t(y + s.dy) * row_bytes;
    std::uint8_t* dst = out.data() + std::size_t(y) * row_bytes;
    const int x0 = first_inside(s.dx);
    const int x1 = end_inside(s.dx);
    std::memcpy(dst + 2 * x0, src + 2 * (x0 + s.dx), 2 * std::size_t(x1 - x0));
    for (int x = 0; x < x0; ++x) std::memcpy(dst + 2 * x, src, 2);
    for (int x = x1; x < width; ++x) std::memcpy(dst + 2 * x, src + 2 * (width - 1), 2);
  }
}

void put_picture_shifts(const PictureShifts& shifts, std::vector<std::uint8_t>& out) {
  const std::size_t count_at = out.size();
  out.push_back(0);
  for (std::size_t y = 0; y < shifts.size();) {
    std::size_t rows = 1;
    while (y + rows < shifts.size() && shifts[y + rows] == shifts[y]) ++rows;
    out.push_back(static_cast<std::uint8_t>(rows));
    out.push_back(static_cast<std::uint8_t>(shifts[y].dx));
    out.push_back(static_cast<std::uint8_t>(shifts[y].dy));
    ++out[count_at];
    y += rows;
  }
}

bool get_picture_shifts(std::span<const std::uint8_t> entry, std::size_t& pos, PictureShifts& shifts) {
  if (pos >= entry.size()) return false;
  const std::size_t groups = entry[pos++];
  if (3 * groups > entry.size() - pos) return false;
  std::size_t y = 0;
  for (std::size_t g = 0; g < groups; ++g, pos += 3) {
    const std::size_t rows = entry[pos];
    const RowShift s{static_cast<std::int8_t>(entry[pos + 1]), static_cast<std::int8_t>(entry[pos + 2])};
    if (rows == 0 || rows > shifts.size() - y) return false;
    for (std::size_t end = y + rows; y < end; ++y) {
      if (!fits(s, int(y))) return false;
      shifts[y] = s;
    }
  }
  return y == shifts.size();
}

}  // namespace quillmere
