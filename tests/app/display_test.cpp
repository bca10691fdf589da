// The presenter's pure parts: display settings, colour tables, frame blending, layout, overlay
// masks and caption boxes.
#include "app/caption.h"
#include "app/color_tables.h"
#include "app/display_options.h"
#include "app/frame_blender.h"
#include "app/overlay_mask.h"
#include "app/picture_layout.h"
#include "storage/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quillmere {
namespace {

// The folder is named after the running test, so two tests don't share one. It is emptied on each
// call: a second call within the same test deletes what the first one left, so a test can load
// several settings in turn, but must not keep using an earlier call's files.
std::filesystem::path fresh_folder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto folder = std::filesystem::temp_directory_path() / "quillmere-tests" /
                (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

DisplayOptions options_from(const std::string& settings) {
  const auto folder = fresh_folder();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Config is built on the folder.
  std::ofstream(folder / "settings.ini") << settings;
  return read_display_options(Config(DataFolder{folder, false, {}}));
}

TEST(DisplayOptions, DefaultsAndStoredTexts) {
  const DisplayOptions defaults = options_from("");
  EXPECT_EQ(defaults.scale, ScaleMode::integer);
  EXPECT_EQ(defaults.aspect, AspectMode::ratio_3_2);
  EXPECT_EQ(defaults.overlay, OverlayKind::off);
  EXPECT_EQ(defaults.overlay_strength, 40);
  EXPECT_EQ(defaults.color, ColorMode::raw);
  EXPECT_EQ(defaults.blend, BlendMode::off);

  const DisplayOptions set = options_from(
      "display.scale = Fit\ndisplay.aspect = 16:10\ndisplay.overlay = Scanlines\n"
      "display.overlay_strength = 150\ndisplay.color = GBA LCD\ndisplay.blend = Ghost\ndisplay.ui_size = 175%\n");
  EXPECT_EQ(set.scale, ScaleMode::fit);
  EXPECT_EQ(set.aspect, AspectMode::ratio_16_10);
  EXPECT_EQ(set.overlay, OverlayKind::scanlines);
  // Strength is held to 0 to 100: the stored 150 gives 100 here, and -3 gives 0 below.
  EXPECT_EQ(set.overlay_strength, 100);
  EXPECT_EQ(set.color, ColorMode::gba_lcd);
  EXPECT_EQ(set.blend, BlendMode::ghost);
  EXPECT_EQ(set.ui_size, 4);

  // Unknown texts give the first choice; the old ultra-wide choices show 16:9.
  const DisplayOptions odd = options_from(
      "display.scale = Stretch\ndisplay.aspect = 21:9\ndisplay.overlay = lcd\ndisplay.overlay_strength = -3\n"
      "display.blend = mix\n");
  EXPECT_EQ(odd.scale, ScaleMode::integer);
  EXPECT_EQ(odd.aspect, AspectMode::ratio_16_9);
  EXPECT_EQ(odd.overlay, OverlayKind::off);
  EXPECT_EQ(odd.overlay_strength, 0);
  EXPECT_EQ(odd.blend, BlendMode::off);
  EXPECT_EQ(options_from("display.aspect = 32:9\n").aspect, AspectMode::ratio_16_9);
}

// The widths follow from a picture 160 lines high: 160 * 3 / 2 = 240, 160 * 16 / 10 = 256, and 160
// * 16 / 9 = 284.4, cut to 284. A margin is the extra width on one side of the 240 columns, so
// (284 - 240) / 2 = 22.
TEST(DisplayOptions, PictureWidthAndMarginPerAspect) {
  EXPECT_EQ(aspect_width(AspectMode::ratio_3_2), 240);
  EXPECT_EQ(aspect_width(AspectMode::ratio_16_10), 256);
  EXPECT_EQ(aspect_width(AspectMode::ratio_16_9), 284);
  EXPECT_EQ(aspect_margin(AspectMode::ratio_16_10), 8);
  EXPECT_EQ(aspect_margin(AspectMode::ratio_16_9), 22);
}

TEST(ColorTables, RawAndLcdColours) {
  const ColorTables tables = build_color_tables();
  struct Case {
    std::uint16_t bgr555;
    std::uint32_t raw, lcd;
  };
  // Red sits in the lowest five bits and blue in the highest. The raw table widens five bits to
  // eight by repeating the top bits: 0x4210 has 16 in each channel, and (16 << 3) | (16 >> 2) =
  // 132, which also takes 31 to a full 255.
  const Case cases[] = {
      {0x0000, 0xFF000000, 0xFF000000},
      {0x7FFF, 0xFFFFFFFF, pack_argb(252, 238, 242)},  // LCD white is dimmed and tinted
      {0x001F, 0xFFFF0000, pack_argb(232, 53, 111)},
      {0x03E0, 0xFF00FF00, pack_argb(111, 222, 53)},
      {0x7C00, 0xFF0000FF, pack_argb(0, 88, 217)},
      {0x4210, pack_argb(132, 132, 132), pack_argb(76, 72, 73)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tables.raw[c.bgr555], c.raw) << std::hex << c.bgr555;
    EXPECT_EQ(tables.lcd[c.bgr555], c.lcd) << std::hex << c.bgr555;
  }
  // Bit 15 is not part of the colour, so 0x801F has to find the same entry as 0x001F.
  const std::uint16_t with_top_bit[] = {0x801F};
  std::uint32_t out = 0;
  convert_pixels(with_top_bit, &out, 1, tables.table(ColorMode::raw));
  EXPECT_EQ(out, 0xFFFF0000u);
}

TEST(ColorTables, AbgrOrderHoldsTheSameColoursWithRedAndBlueSwapped) {
  const ColorTables argb = build_color_tables(PixelOrder::argb);
  const ColorTables abgr = build_color_tables(PixelOrder::abgr);
  EXPECT_EQ(abgr.raw[0x001F], 0xFF0000FFu);  // red is the lowest byte
  EXPECT_EQ(abgr.raw[0x7C00], 0xFFFF0000u);
  EXPECT_EQ(abgr.lcd[0x001F], 0xFF6F35E8u);  // (232, 53, 111) as A, B, G, R
  // Mismatches are counted and checked once, so a wrong table gives one failure instead of one for
  // each colour.
  int differing = 0;
  for (int i = 0; i < color_table_size; ++i) {
    const std::uint32_t a = argb.raw[i], b = abgr.raw[i], la = argb.lcd[i], lb = abgr.lcd[i];
    // Alpha and green stay in place while the lowest and third bytes trade places: 0xFFFF0000
    // becomes 0xFF0000FF.
    const auto swapped = [](std::uint32_t p) { return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16); };
    if (b != swapped(a) || lb != swapped(la)) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

TEST(FrameBlender, PackedBlendsMatchPerChannelArithmetic) {
  for (std::uint32_t a = 0; a < 256; a += 3) {
    for (std::uint32_t b = 0; b < 256; ++b) {
      // Neighbouring bytes get different values, so a carry or a shifted-out bit that leaks from
      // one channel into the next shows up as a wrong result. The top byte is blended and checked
      // like the other three.
      const std::uint32_t pa = (a << 24) | (b << 16) | ((255 - a) << 8) | (255 - b);
      const std::uint32_t pb = (b << 24) | (a << 16) | (b << 8) | (a ^ 0x55);
      const std::uint32_t mix = mix_pixels(pa, pb), ghost = ghost_pixels(pa, pb);
      for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t x = (pa >> shift) & 255, y = (pb >> shift) & 255;
        // Halves round up: 17 and 18 give 18.
        ASSERT_EQ((mix >> shift) & 255, (x + y + 1) / 2) << a << " " << b << " " << shift;
        // The first pixel weighs five eighths and the second three eighths, with 4 added for
        // rounding. The weights add up to 8, so two values of 255 give 2044 >> 3 = 255 and the
        // result still fits its byte.
        ASSERT_EQ((ghost >> shift) & 255, (5 * x + 3 * y + 4) >> 3) << a << " " << b << " " << shift;
      }
    }
  }
}

// Mix has to blend with the previous frame as it came in, not as it was shown. Blending red 200
// with the shown 150 would give 175, and the picture would flicker instead of holding at 150.
TEST(FrameBlender, MixOfAlternatingFramesShowsTheirAverage) {
  FrameBlender blender;
  const std::uint32_t a = pack_argb(200, 0, 17), b = pack_argb(100, 255, 18), average = pack_argb(150, 128, 18);
  std::uint32_t pixel = a;
  blender.apply(&pixel, 1, BlendMode::mix);
  EXPECT_EQ(pixel, a);  // nothing to blend with yet
  for (int i = 0; i < 4; ++i) {
    pixel = i % 2 == 0 ? b : a;
    blender.apply(&pixel, 1, BlendMode::mix);
    EXPECT_EQ(pixel, average) << i;
  }
}

TEST(FrameBlender, GhostOfAStaticPictureConvergesAndModeChangesStartAfresh) {
  FrameBlender blender;
  std::uint32_t pixel = pack_argb(0, 0, 0);
  blender.apply(&pixel, 1, BlendMode::ghost);
  pixel = pack_argb(255, 80, 3);
  blender.apply(&pixel, 1, BlendMode::ghost);
  // Red is (5 * 255 + 3 * 0 + 4) >> 3 = 159; in the same way 80 gives 50 and 3 gives 2.
  EXPECT_EQ(pixel, pack_argb(159, 50, 2));  // a trail of the black frame
  for (int i = 0; i < 20; ++i) {
    // apply writes its result over the pixel, so the source colour is loaded again before each
    // round.
    pixel = pack_argb(255, 80, 3);
    blender.apply(&pixel, 1, BlendMode::ghost);
  }
  EXPECT_EQ(pixel, pack_argb(255, 80, 3));

  // Switching to Mix, or to another picture size, shows the next frame unchanged.
  pixel = pack_argb(1, 2, 3);
  // Had the ghost history been kept, mixing it with this frame would give (128, 41, 3).
  blender.apply(&pixel, 1, BlendMode::mix);
  EXPECT_EQ(pixel, pack_argb(1, 2, 3));
  std::uint32_t wider[2] = {pack_argb(9, 9, 9), pack_argb(7, 7, 7)};
  // The pixel count went from one to two, so the stored frame no longer fits. Blending with it
  // would turn the first pixel into (5, 6, 6).
  blender.apply(wider, 2, BlendMode::mix);
  EXPECT_EQ(wider[0], pack_argb(9, 9, 9));
}

TEST(PictureLayout, IntegerAndFit) {
  struct Case {
    int w, h, source;
    ScaleMode scale;
    PictureLayout expected;
  };
  // The source is 160 lines high, and the smaller of the two ratios decides. 1280 x 720 allows 5
  // times across but 4 down, so integer scaling gives 960 x 640, centred at (160, 40). A prescale
  // of 0 means drawing directly; otherwise it is the ratio rounded up, so 6.75 gives 7. An empty
  // window still gets a 1 x 1 picture.
  const Case cases[] = {
      {1280, 720, 240, ScaleMode::integer, {160, 40, 960, 640, 0}},
      {1280, 720, 240, ScaleMode::fit, {100, 0, 1080, 720, 5}},  // 4.5x: prescaled 5x, filtered down
      {960, 640, 240, ScaleMode::fit, {0, 0, 960, 640, 0}},      // exactly 4x: direct
      {1920, 1080, 284, ScaleMode::integer, {108, 60, 1704, 960, 0}},
      {1920, 1080, 256, ScaleMode::fit, {96, 0, 1728, 1080, 7}},
      {200, 100, 240, ScaleMode::integer, {25, 0, 150, 100, 0}},  // below one multiple: fitted
      {0, 0, 240, ScaleMode::integer, {0, 0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    const PictureLayout got = layout_picture(c.w, c.h, c.source, c.scale);
    EXPECT_EQ(got.x, c.expected.x) << c.w << "x" << c.h;
    EXPECT_EQ(got.y, c.expected.y) << c.w << "x" << c.h;
    EXPECT_EQ(got.width, c.expected.width) << c.w << "x" << c.h;
    EXPECT_EQ(got.height, c.expected.height) << c.w << "x" << c.h;
    EXPECT_EQ(got.prescale, c.expected.prescale) << c.w << "x" << c.h;
  }
}

// Masks are stored row by row at the window's width. The index is not checked, so the mask must
// not be empty and x and y must lie inside it.
std::uint32_t mask_at(const std::vector<std::uint32_t>& mask, const MaskInputs& in, int x, int y) {
  return mask[static_cast<size_t>(y) * in.width + x];
}

TEST(OverlayMask, NoMaskWhenOffWeakOrTooSmall) {
  // Scanlines depend on the vertical ratio alone: 960 x 240 is 4 times across but only 1.5 down,
  // so there is no mask.
  const MaskInputs none[] = {
      {960, 640, 240, OverlayKind::off, 40},       {960, 640, 240, OverlayKind::grid, 0},
      {360, 240, 240, OverlayKind::grid, 40},      {360, 240, 240, OverlayKind::lcd, 40},  // 1.5x
      {960, 240, 240, OverlayKind::scanlines, 40}, {0, 640, 240, OverlayKind::grid, 40},
  };
  for (const MaskInputs& in : none) EXPECT_TRUE(build_overlay_mask(in).empty()) << in.width << "x" << in.height;
}

TEST(OverlayMask, LcdNeedsThreeTimesAndOtherwiseDrawsAGrid) {
  EXPECT_EQ(effective_overlay({600, 400, 240, OverlayKind::lcd, 40}), OverlayKind::grid);  // 2.5x
  EXPECT_EQ(effective_overlay({720, 480, 240, OverlayKind::lcd, 40}), OverlayKind::lcd);
  const MaskInputs lcd_small{600, 400, 240, OverlayKind::lcd, 40};
  const MaskInputs grid_small{600, 400, 240, OverlayKind::grid, 40};
  EXPECT_EQ(build_overlay_mask(lcd_small), build_overlay_mask(grid_small));
}

TEST(OverlayMask, GridLcdAndScanlineFactors) {
  // Strength 40 leaves 60 percent of the light: 255 * 0.6 = 153. Where a dark row and a dark
  // column cross, both factors apply: 255 * 0.6 * 0.6 = 91.8, rounded to 92.
  const std::uint32_t white = pack_argb(255, 255, 255), d40 = pack_argb(153, 153, 153);

  const MaskInputs grid{960, 640, 240, OverlayKind::grid, 40};  // 4x: the fourth line of each pixel
  const auto g = build_overlay_mask(grid);
  EXPECT_EQ(mask_at(g, grid, 0, 0), white);
  EXPECT_EQ(mask_at(g, grid, 3, 0), d40);
  EXPECT_EQ(mask_at(g, grid, 0, 3), d40);
  EXPECT_EQ(mask_at(g, grid, 3, 3), pack_argb(92, 92, 92));
  EXPECT_EQ(mask_at(g, grid, 958, 637), white);

  // The dark edge keeps 80 percent, giving 204, and the colours a stripe holds back lose three
  // quarters of the strength, 15 percent, giving 217. In the dark row both apply and rounding
  // comes last: 255 * 0.8 * 0.85 = 173.4 gives 173, while multiplying the rounded 217 by 0.8 would
  // give 174.
  const MaskInputs lcd{720, 480, 240, OverlayKind::lcd, 20};  // 3x: red, green, then the dark edge
  const auto l = build_overlay_mask(lcd);
  EXPECT_EQ(mask_at(l, lcd, 0, 0), pack_argb(255, 217, 217));
  EXPECT_EQ(mask_at(l, lcd, 1, 0), pack_argb(217, 255, 217));
  EXPECT_EQ(mask_at(l, lcd, 2, 0), pack_argb(204, 204, 204));
  EXPECT_EQ(mask_at(l, lcd, 0, 2), pack_argb(204, 173, 173));

  const MaskInputs lines{1200, 800, 240, OverlayKind::scanlines, 40};  // 5x: two dark rows of five
  const auto s = build_overlay_mask(lines);
  // Row 795 starts the last of the 160 source lines (159 * 5), which shows that the pattern has
  // not drifted by the bottom.
  for (int row : {0, 795}) {
    const std::uint32_t expected[5] = {white, white, white, d40, d40};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mask_at(s, lines, 7, row + i), expected[i]) << row + i;
  }

  const MaskInputs wide_only{480, 240, 240, OverlayKind::grid, 40};  // 2x across, 1.5x down: columns only
  const auto w = build_overlay_mask(wide_only);
  EXPECT_EQ(mask_at(w, wide_only, 1, 0), d40);
  EXPECT_EQ(mask_at(w, wide_only, 0, 1), white);
}

// Empty text gives no lines, but a newline at the end gives one more, empty line.
TEST(Caption, SplitsLinesAndPlacesItsBox) {
  EXPECT_EQ(split_lines(""), std::vector<std::string>{});
  EXPECT_EQ(split_lines("a\nbc"), (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(split_lines("a\n"), (std::vector<std::string>{"a", ""}));

  const std::vector<std::string> hint{"F1 or Esc: settings menu"};
  // The box is measured in units of its scale: at scale 2 the 720 pixel window is 360 units high.
  // Each character takes 8 units, the padding adds 12 to the width, and 6 units stay free at the
  // window's edge.
  const CaptionBox bottom = caption_box(1280, 720, hint, false);
  EXPECT_EQ(bottom.scale, 2);
  EXPECT_EQ(bottom.width, 24 * 8 + 12);
  EXPECT_EQ(bottom.height, 20);
  EXPECT_EQ(bottom.y, 360 - 20 - 6);
  EXPECT_EQ(caption_box(1280, 720, hint, true).y, 6);

  // 200 characters would need 1612 units, so the width stops at 6 units from either side. The
  // second line adds 11 to the one-line height of 20.
  const CaptionBox small = caption_box(720, 480, {std::string(200, 'x'), "y"}, false);
  EXPECT_EQ(small.scale, 1);
  EXPECT_EQ(small.width, 720 - 12);  // a long line is cut at the window
  EXPECT_EQ(small.height, 31);
}

}  // namespace
}  // namespace quillmere
