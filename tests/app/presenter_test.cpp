// The presenter drawing into a real SDL renderer (offscreen video, software rendering), read back.
#include "app/presenter.h"
#include "storage/config.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace quillmere {
namespace {

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() / "quillmere-tests" / (std::string("Presenter.") + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void open(int w, int h, const std::string& settings) {
    std::ofstream(folder_ / "settings.ini") << settings;
    config_ = std::make_unique<Config>(DataFolder{folder_, false, {}});
    window_ = SDL_CreateWindow("presenter", w, h, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateRenderer(window_, "software");
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
  }

  SDL_Color pixel(int x, int y) {
    const SDL_Rect one{x, y, 1, 1};
    SDL_Surface* read = SDL_RenderReadPixels(renderer_, &one);
    SDL_Color c{};
    if (read != nullptr) SDL_ReadSurfacePixel(read, 0, 0, &c.r, &c.g, &c.b, &c.a);
    SDL_DestroySurface(read);
    return c;
  }

  std::filesystem::path folder_;
  std::unique_ptr<Config> config_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

#define EXPECT_RGB(c, r_, g_, b_) \
  EXPECT_EQ((c).r, r_);           \
  EXPECT_EQ((c).g, g_);           \
  EXPECT_EQ((c).b, b_)

TEST_F(PresenterTest, IntegerScaleWithGridOverlayCentredOnBlack) {
  open(600, 400, "display.overlay = Grid\ndisplay.overlay_strength = 50\n");
  Presenter presenter(renderer_, *config_);
  std::vector<std::uint16_t> picture(240 * 160, 0x7FFF);  // white, with one red pixel at (1, 0)
  picture[1] = 0x001F;
  presenter.draw_frame(picture.data(), 240, "");
  // 2x, so the 480 x 320 picture sits at (60, 40).
  EXPECT_RGB(pixel(59, 40), 0, 0, 0);
  EXPECT_RGB(pixel(60, 40), 255, 255, 255);
  EXPECT_RGB(pixel(61, 40), 128, 128, 128);  // the grid's column edge
  EXPECT_RGB(pixel(62, 40), 255, 0, 0);
  EXPECT_RGB(pixel(539, 359), 64, 64, 64);  // the last pixel's corner: both edges

  // Redrawing keeps the last picture; a screenshot shows the whole window.
  const auto shot = folder_ / "shot.bmp";
  presenter.request_screenshot(shot);
  presenter.redraw("");
  EXPECT_RGB(pixel(62, 40), 255, 0, 0);
  SDL_Surface* saved = SDL_LoadBMP(shot.string().c_str());
  ASSERT_NE(saved, nullptr) << SDL_GetError();
  EXPECT_EQ(saved->w, 600);
  EXPECT_EQ(saved->h, 400);
  SDL_DestroySurface(saved);
}

TEST_F(PresenterTest, FitBetweenWholeFactorsGoesThroughThePrescaleTexture) {
  open(540, 360, "display.scale = Fit\ndisplay.aspect = 16:9\n");  // 284 columns at 1.9x
  Presenter presenter(renderer_, *config_);
  std::vector<std::uint16_t> picture(284 * 160, 0x03E0);  // green, red from column 100 on
  for (int y = 0; y < 160; ++y) {
    for (int x = 100; x < 284; ++x) picture[y * 284 + x] = 0x001F;
  }
  presenter.draw_frame(picture.data(), 284, "");
  // 540 x 304 at (0, 28): the full width.
  EXPECT_RGB(pixel(0, 27), 0, 0, 0);
  EXPECT_RGB(pixel(0, 28), 0, 255, 0);
  EXPECT_RGB(pixel(539, 331), 255, 0, 0);
  EXPECT_RGB(pixel(539, 332), 0, 0, 0);
  // The seam at 1.9 x 100 = 190 is softened by the filtered step, by about one pixel.
  int mixed = 0;
  for (int x = 186; x < 194; ++x) {
    const SDL_Color c = pixel(x, 180);
    if (c.r > 0 && c.g > 0) ++mixed;
  }
  EXPECT_GE(mixed, 1);
  EXPECT_LE(mixed, 2);
}

TEST_F(PresenterTest, CaptionAndPromptBoxesOverThePicture) {
  open(720, 480, "");
  Presenter presenter(renderer_, *config_);
  std::vector<std::uint16_t> picture(240 * 160, 0);
  presenter.show_caption("F1 or Esc: settings menu", 3.0);
  presenter.draw_frame(picture.data(), 240, "Press a key");
  // Box colour (10, 20, 48) at alpha 220 over black, just inside each box's corner.
  const SDL_Color prompt = pixel(7, 7), caption = pixel(7, 480 - 7 - 1);
  EXPECT_RGB(prompt, 8, 17, 41);
  EXPECT_RGB(caption, 8, 17, 41);
  EXPECT_RGB(pixel(7, 240), 0, 0, 0);
  presenter.show_caption("gone", 0.0);
  presenter.redraw("");
  EXPECT_RGB(pixel(7, 480 - 7 - 1), 0, 0, 0);
}

TEST(PictureOrder, Abgr8888WhereTheRendererOffersIt) {
  const SDL_PixelFormat gl[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_XRGB8888,
                                SDL_PIXELFORMAT_UNKNOWN};
  const SDL_PixelFormat software_xrgb[] = {SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_UNKNOWN};
  const SDL_PixelFormat software_xbgr[] = {SDL_PIXELFORMAT_XBGR8888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_UNKNOWN};
  const SDL_PixelFormat none[] = {SDL_PIXELFORMAT_UNKNOWN};
  EXPECT_EQ(picture_order_for(gl), PixelOrder::abgr);
  EXPECT_EQ(picture_order_for(software_xrgb), PixelOrder::argb);
  EXPECT_EQ(picture_order_for(software_xbgr), PixelOrder::abgr);
  EXPECT_EQ(picture_order_for(none), PixelOrder::argb);
  EXPECT_EQ(picture_order_for(nullptr), PixelOrder::argb);
}

// A renderer that offers ABGR8888 gets the picture in that order and shows the same colours.
TEST_F(PresenterTest, AbgrRendererShowsTheSameColours) {
  std::ofstream(folder_ / "settings.ini") << "display.color = GBA LCD\n";
  config_ = std::make_unique<Config>(DataFolder{folder_, false, {}});
  SDL_Surface* target = SDL_CreateSurface(480, 320, SDL_PIXELFORMAT_ABGR8888);
  ASSERT_NE(target, nullptr) << SDL_GetError();
  renderer_ = SDL_CreateSoftwareRenderer(target);
  ASSERT_NE(renderer_, nullptr) << SDL_GetError();
  ASSERT_EQ(picture_order_for(static_cast<const SDL_PixelFormat*>(SDL_GetPointerProperty(
                SDL_GetRendererProperties(renderer_), SDL_PROP_RENDERER_TEXTURE_FORMATS_POINTER, nullptr))),
            PixelOrder::abgr);
  {
    Presenter presenter(renderer_, *config_);
    std::vector<std::uint16_t> picture(240 * 160, 0x7C00);  // blue, one red pixel and one green
    picture[0] = 0x001F;
    picture[1] = 0x03E0;
    presenter.draw_frame(picture.data(), 240, "");
    EXPECT_RGB(pixel(0, 0), 232, 53, 111);  // the LCD's red, green and blue
    EXPECT_RGB(pixel(2, 0), 111, 222, 53);
    EXPECT_RGB(pixel(479, 319), 0, 88, 217);
  }
  SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  SDL_DestroySurface(target);
}

}  // namespace
}  // namespace quillmere
