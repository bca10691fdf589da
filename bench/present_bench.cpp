// The presenter's per-frame work on the CPU: colour conversion with blending, and a mask rebuild.
#include "app/color_tables.h"
#include "app/frame_blender.h"
#include "app/overlay_mask.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace quillmere {
namespace {

// The tables are built before the timed loop, so their cost stays out of this figure; build_tables
// measures it alone.
void convert_and_blend(benchmark::State& state) {
  const ColorTables tables = build_color_tables();
  const auto mode = static_cast<BlendMode>(state.range(0));
  std::vector<std::uint16_t> picture(240 * 160);
  // Multiplying before shifting scatters the 16-bit values without a random generator: pixel 0
  // gives 0, pixel 1 gives 28403, the same in every run.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
  std::vector<std::uint32_t> out(picture.size());
  FrameBlender blender;
  for (auto _ : state) {
    // Blending works in place on out, so each pass must convert again first, or it would blend its
    // own earlier result.
    convert_pixels(picture.data(), out.data(), static_cast<int>(out.size()), tables.table(ColorMode::gba_lcd));
    blender.apply(out.data(), static_cast<int>(out.size()), mode);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(convert_and_blend)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"blend"});

// The benchmark argument, 1 to 3, is cast straight to the overlay kind; the other inputs stay
// fixed.
void build_mask(benchmark::State& state) {
  const MaskInputs inputs{1704, 960, 284, static_cast<OverlayKind>(state.range(0)), 40};
  for (auto _ : state) benchmark::DoNotOptimize(build_overlay_mask(inputs));
}
BENCHMARK(build_mask)->Arg(1)->Arg(2)->Arg(3)->ArgNames({"kind"})->Unit(benchmark::kMillisecond);

void build_tables(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(build_color_tables());
}
BENCHMARK(build_tables)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere

BENCHMARK_MAIN();
