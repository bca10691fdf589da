/*
 * Builds a mask of ARGB pixels, one per destination pixel, whose channels hold brightness factors
 * from 0 to 1 as bytes. place_lines first maps destination columns and rows to source pixels.
 * Column factors are worked out once, then multiplied by each row's factor. An empty mask means
 * there is no overlay to draw.
 */
#include "app/overlay_mask.h"

#include "app/color_tables.h"
#include "app/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

// Where a destination line falls in the source: whether it is the last line of its source
// pixel, and how far into that pixel its centre lies. Exact in integers, so a centre that lands on
// a threshold does so in every source pixel alike.
struct LinePlace {
  bool edge = false;
  double fraction = 0.0;
};

std::vector<LinePlace> place_lines(int destination, int source) {
  std::vector<LinePlace> places(destination);
  const std::int64_t denominator = 2 * static_cast<std::int64_t>(destination);
  auto source_of = [&](int i) { return (2 * static_cast<std::int64_t>(i) + 1) * source / denominator; };
  for (int i = 0; i < destination; ++i) {
    const std::int64_t numerator = (2 * static_cast<std::int64_t>(i) + 1) * source;
    places[i].fraction = static_cast<double>(numerator % denominator) / static_cast<double>(denominator);
    places[i].edge = i == destination - 1 || source_of(i + 1) != source_of(i);
  }
  return places;
}

std::uint32_t to_byte(double factor) {
  return static_cast<std::uint32_t>(std::clamp(std::lround(factor * 255.0), 0L, 255L));
}

}  // namespace

OverlayKind effective_overlay(const MaskInputs& in) {
  // Three colour stripes need at least three columns per source pixel, so a 480-wide picture of
  // 240 columns gets the grid instead.
  if (in.kind == OverlayKind::lcd && static_cast<double>(in.width) / std::max(in.source_width, 1) < 3.0) {
    return OverlayKind::grid;
  }
  return in.kind;
}

std::vector<std::uint32_t> build_overlay_mask(const MaskInputs& in) {
  const double s = in.strength / 100.0, d = 1.0 - s;
  if (in.kind == OverlayKind::off || in.strength <= 0 || in.width < 1 || in.height < 1 || in.source_width < 1) {
    return {};
  }
  const OverlayKind kind = effective_overlay(in);
  const double sx = static_cast<double>(in.width) / in.source_width;
  const double sy = static_cast<double>(in.height) / picture_height;
  // Below a scale of 2 some source pixels have a single line, which would be darkened whole. The
  // grid survives if either direction has room.
  if (kind == OverlayKind::grid && sx < 2.0 && sy < 2.0) return {};
  if (kind == OverlayKind::scanlines && sy < 2.0) return {};

  struct Factors {
    double r = 1.0, g = 1.0, b = 1.0;
  };
  const std::vector<LinePlace> columns = place_lines(in.width, in.source_width);
  const std::vector<LinePlace> rows = place_lines(in.height, picture_height);
  // At strength 40, edge lines keep 0.6 of their light (d) and a stripe's other two channels 0.7
  // (m).
  const double m = 1.0 - 0.75 * s;

  std::vector<Factors> column_factors(in.width);
  if (kind == OverlayKind::grid || kind == OverlayKind::lcd) {
    for (int x = 0; x < in.width; ++x) {
      Factors& f = column_factors[x];
      if (sx >= 2.0 && columns[x].edge) {
        f = {d, d, d};
      } else if (kind == OverlayKind::lcd) {
        const double t = columns[x].fraction;
        f = t < 1.0 / 3.0 ? Factors{1.0, m, m} : t < 2.0 / 3.0 ? Factors{m, 1.0, m} : Factors{m, m, 1.0};
      }
    }
  }

  std::vector<std::uint32_t> mask(static_cast<size_t>(in.width) * in.height);
  for (int y = 0; y < in.height; ++y) {
    double row = 1.0;
    if (kind == OverlayKind::scanlines) {
      // At five rows per source pixel the centres lie at 0.1, 0.3, 0.5, 0.7 and 0.9, so the last
      // two go dark.
      if (rows[y].edge || rows[y].fraction >= 0.7) row = d;
    } else if (sy >= 2.0 && rows[y].edge) {
      row = d;
    }
    std::uint32_t* line = mask.data() + static_cast<size_t>(y) * in.width;
    for (int x = 0; x < in.width; ++x) {
      const Factors& f = column_factors[x];
      // Where a dark row crosses a dark column the factors multiply: at strength 40, 0.6 * 0.6
      // gives byte 92.
      line[x] = pack_argb(to_byte(row * f.r), to_byte(row * f.g), to_byte(row * f.b));
    }
  }
  return mask;
}

}  // namespace quillmere
