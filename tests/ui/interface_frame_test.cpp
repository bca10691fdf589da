// The interface drawn for real through SDL's renderer in an offscreen window: the embedded fonts carry
// the icons, the screens draw, and the keyboard alone reaches every button.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/launcher.h"
#include "ui/theme.h"
#include "ui/toasts.h"
#include "ui/ui_frame.h"
#include "ui/unsaved_quit_dialog.h"
#include "ui/widgets.h"

namespace quillmere {
namespace {

// Each test gets its own offscreen window, software renderer and Dear ImGui context, so focus and
// window state do not carry over from one test to the next. A test passes its drawing code to
// frame(), which runs it between the start of an interface frame and its rendering, with the
// notifications added after it. Keys are queued as Dear ImGui events and take effect in later
// frames, which is why the tests draw several frames around each key. Results are read from the
// launcher's returned action, from Dear ImGui's window and draw data, or from the rendered pixels.
class InterfaceFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver is chosen while SDL_Init runs, so the hint has to come first.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    window = SDL_CreateWindow("ui", 1280, 800, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    renderer = SDL_CreateRenderer(window, "software");
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name Dear ImGui neither loads nor saves window positions, which would
    // otherwise leak between runs.
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ASSERT_TRUE(ImGui_ImplSDL3_InitForSDLRenderer(window, renderer));
    ASSERT_TRUE(ImGui_ImplSDLRenderer3_Init(renderer));
    load_interface_pictures(renderer);
    set_toast_renderer(renderer);
  }
  void TearDown() override {
    // The notifications and pictures let go of their textures while the renderer still exists.
    // After that the order of SetUp is reversed: the backends before the context they are attached
    // to, then the renderer before its window.
    set_toast_renderer(nullptr);
    toast_detail::clear();
    release_interface_pictures();
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // One whole frame with `build` inside it, rendered.
  void frame(const std::function<void()>& build) {
    new_ui_frame(scale, window, 0);  // automatic size
    build();
    draw_toasts();
    SDL_RenderClear(renderer);
    render_ui_frame(renderer);
  }

  void key(ImGuiKey k, bool down) { ImGui::GetIO().AddKeyEvent(k, down); }

  // Presses and releases a key over a few frames, returning the first action the launcher reports.
  LauncherAction press(ImGuiKey k, const LauncherView& view) {
    // The key goes down before the second frame and up before the fourth, so it is held for two
    // frames and two more follow the release. An action is reported in a single frame, so the
    // first one is kept and later frames cannot overwrite it.
    LauncherAction seen = LauncherAction::none;
    for (int step = 0; step < 6; ++step) {
      if (step == 1) key(k, true);
      if (step == 3) key(k, false);
      frame([&] {
        const LauncherAction a = draw_launcher_window(view);
        if (seen == LauncherAction::none) seen = a;
      });
    }
    return seen;
  }

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  UiScaleState scale;
};

TEST_F(InterfaceFrame, EveryFontCarriesTheIcons) {
  frame([] {});
  for (ImFont* font : {body_font(), small_font(), semibold_font(), title_font()}) {
    ASSERT_NE(font, nullptr);
    for (const char* icon : {icon_folder_open, icon_quit, icon_play, icon_restart, icon_settings}) {
      // Decodes the icon's UTF-8 text to the code point that the font is asked for.
      unsigned int c = 0;
      ImTextCharFromUtf8(&c, icon, nullptr);
      EXPECT_TRUE(font->IsGlyphInFont(ImWchar(c))) << std::hex << c;
    }
    EXPECT_TRUE(font->IsGlyphInFont(0x00B7));  // the footer's middle dot
  }
  EXPECT_FLOAT_EQ(scale.scale, 1.0f);
  EXPECT_FLOAT_EQ(scale.font_scale, 1.0f);
}

TEST_F(InterfaceFrame, FontsFollowTheWindowSize) {
  frame([] {});
  SDL_SetWindowSize(window, 2560, 1600);
  // A window may be resized asynchronously; this waits for the new size so that the next frame
  // sees it.
  SDL_SyncWindow(window);
  frame([] {});
  EXPECT_FLOAT_EQ(scale.scale, 2.0f);
  EXPECT_FLOAT_EQ(scale.font_scale, 2.0f);
  // The layout stays in interface pixels.
  float text_size = 0;
  frame([&] {
    ImGui::Begin("probe");
    text_size = ImGui::GetFontSize();
    ImGui::End();
  });
  // 2560 window pixels at scale 2 are again 1280 interface pixels, and the text keeps its nominal
  // size.
  EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 1280.0f);
  EXPECT_FLOAT_EQ(text_size, body_font_size);

  // Drawn magnified: a centred window covers the middle of the window and reaches 2 x its size.
  for (int i = 0; i < 2; ++i) {  // a new window shows from its second frame
    frame([] {
      centered_window("##probe", 200.0f);
      ImGui::Dummy(ImVec2(100.0f, 100.0f));
      ImGui::End();
    });
  }
  // Takes output pixels, not interface pixels, and packs the colour as 0xRRGGBB.
  const auto pixel_at = [&](int x, int y) {
    SDL_Rect one{x, y, 1, 1};
    SDL_Surface* read = SDL_RenderReadPixels(renderer, &one);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    if (read) SDL_ReadSurfacePixel(read, 0, 0, &r, &g, &b, &a);
    SDL_DestroySurface(read);
    return (r << 16) | (g << 8) | b;
  };
  EXPECT_EQ(pixel_at(1280, 800), 0x261511);        // the window's surface colour
  // Half of the 200-wide window is 100 interface pixels, or 200 output pixels at scale 2, so 190
  // from the centre lies inside it and 210 outside.
  EXPECT_EQ(pixel_at(1280 - 190, 800), 0x261511);  // 95 interface pixels left of the centre
  EXPECT_NE(pixel_at(1280 - 210, 800), 0x261511);  // 105: outside the 200-wide window
}

TEST_F(InterfaceFrame, EnterOnTheFocusedPrimaryButtonPlays) {
  const LauncherView fresh;
  // A few frames first, so that the launcher's window is showing and its first button has the
  // focus before Enter arrives.
  for (int i = 0; i < 3; ++i) frame([&] { draw_launcher_window(fresh); });
  EXPECT_EQ(press(ImGuiKey_Enter, fresh), LauncherAction::play);

  LauncherView saved;
  // A save slot turns the primary button into Continue, so the same key now gives another action.
  saved.latest_slot = 2;
  for (int i = 0; i < 3; ++i) frame([&] { draw_launcher_window(saved); });
  EXPECT_EQ(press(ImGuiKey_Enter, saved), LauncherAction::continue_latest);
}

TEST_F(InterfaceFrame, BackspaceMovesTheFocusToQuit) {
  LauncherView paused;
  paused.game_paused = true;
  for (int i = 0; i < 3; ++i) frame([&] { draw_launcher_window(paused); });
  // Backspace by itself must not quit: it reports no action, and it takes the Enter that follows
  // to leave.
  EXPECT_EQ(press(ImGuiKey_Backspace, paused), LauncherAction::none);
  EXPECT_EQ(press(ImGuiKey_Enter, paused), LauncherAction::quit);
}

TEST_F(InterfaceFrame, ArrowsReachTheSecondButton) {
  LauncherView paused;
  paused.game_paused = true;
  for (int i = 0; i < 3; ++i) frame([&] { draw_launcher_window(paused); });
  // Down goes from Resume to Restart, again without triggering anything.
  EXPECT_EQ(press(ImGuiKey_DownArrow, paused), LauncherAction::none);
  EXPECT_EQ(press(ImGuiKey_Enter, paused), LauncherAction::restart);
}

TEST_F(InterfaceFrame, TheUpdateNoticeIsReachedByKeyboardAndItsPopupStaysOpen) {
  // As the updater's notice does: a small button under the launcher's buttons that opens a modal.
  LauncherView view;
  bool notice_focused = false, popup_shown = false;
  // Runs inside draw_launcher_window and captures by reference, so after a step the two flags hold
  // what its last frame saw. The popup is opened and begun at the same level of the ID stack;
  // otherwise the names would not refer to the same popup.
  view.update_notice = [&] {
    if (ImGui::SmallButton("Update...")) ImGui::OpenPopup("Update Quillmere");
    notice_focused = ImGui::IsItemFocused();
    popup_shown = ImGui::BeginPopupModal("Update Quillmere", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    if (popup_shown) {
      ImGui::Button("Download and install");
      ImGui::EndPopup();
    }
  };
  // Tells the launcher about open popups each frame, as App does.
  auto step = [&](ImGuiKey k, int frames) {
    // With a key, at least four frames are needed: it goes down before the second and up before
    // the fourth. Fewer would leave it held into the next step.
    for (int i = 0; i < frames; ++i) {
      if (k != ImGuiKey_None && i == 1) key(k, true);
      if (k != ImGuiKey_None && i == 3) key(k, false);
      frame([&] {
        // Read before the launcher draws, so that it already knows of a popup opened in the
        // previous frame and leaves the focus there.
        view.popup_open = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);
        draw_launcher_window(view);
      });
    }
  };
  step(ImGuiKey_None, 3);
  step(ImGuiKey_DownArrow, 6);  // Play -> Settings
  step(ImGuiKey_DownArrow, 6);  // Settings -> the notice
  EXPECT_TRUE(notice_focused) << "the launcher took the focus back to its first button";
  step(ImGuiKey_Enter, 6);
  step(ImGuiKey_None, 4);
  EXPECT_TRUE(popup_shown) << "the launcher took the focus back and closed the popup";
}

TEST_F(InterfaceFrame, FirstRunWindowChoosesOrQuits) {
  FirstRunView view;
  view.rom_message = "That file is not a Game Boy Advance ROM.";
  // The choose button must still answer when no file dialog is available.
  view.file_dialog_available = false;
  LauncherAction seen = LauncherAction::none;
  for (int step = 0; step < 8; ++step) {
    // Three frames pass before Enter goes down, which gives the button time to take the focus.
    if (step == 3) key(ImGuiKey_Enter, true);
    if (step == 5) key(ImGuiKey_Enter, false);
    frame([&] {
      const LauncherAction a = draw_first_run_window(view);
      if (seen == LauncherAction::none) seen = a;
    });
  }
  EXPECT_EQ(seen, LauncherAction::choose_rom);
}

TEST_F(InterfaceFrame, NotificationsDrawWithAndWithoutPictures) {
  // An opaque white picture of 240 by 160 pixels, four bytes each.
  std::vector<std::uint8_t> thumbnail(240 * 160 * 4, 255);
  post_toast("Saved to slot 3", "Lanternvale: Ember Chronicle", thumbnail.data(), 240, 160, 3000, ToastKind::success);
  post_toast("Couldn't start the game", "No ROM is chosen yet.", nullptr, 0, 0, 6000, ToastKind::error);
  for (int i = 0; i < 3; ++i) frame([] { draw_backdrop(); });
  // The queue keeps the order of posting here, so the first entry is the one with the picture. Its
  // texture and start time are filled in by drawing, not by post_toast.
  EXPECT_NE(toast_detail::queue()[0].texture, nullptr);
  EXPECT_NE(toast_detail::queue()[0].start_ns, 0u);
  for (const toast_detail::Toast& toast : toast_detail::queue()) {
    const std::string name = "##toast" + std::to_string(toast.serial);
    EXPECT_NE(ImGui::FindWindowByName(name.c_str()), nullptr) << name;
  }
  // Detaching the renderer must drop the textures made with it, since they cannot outlive it.
  set_toast_renderer(nullptr);
  EXPECT_EQ(toast_detail::queue()[0].texture, nullptr);
}

// Where a window's drawing comes in this frame's draw data (later is on top); -1 when not drawn.
int draw_position(const char* window_name) {
  ImGuiWindow* window = ImGui::FindWindowByName(window_name);
  ImDrawData* data = ImGui::GetDrawData();
  if (!window || !data) return -1;
  // Dear ImGui also remembers windows that were not drawn in this frame, so finding the name is
  // not enough; the window's own draw list has to be among those rendered.
  for (int i = 0; i < data->CmdLists.Size; ++i)
    if (data->CmdLists[i] == window->DrawList) return i;
  return -1;
}

// Until the first notice has faded in (a transparent window draws nothing), within a generous deadline.
void wait_until_faded_in() {
  // The fade is worked out from the clock and the notice's start time, so no frames are drawn
  // while waiting. The notice must already have been shown once and still be in the queue.
  const std::uint64_t deadline = SDL_GetTicksNS() + 5000 * toast_detail::ms;
  while (toast_detail::fade(toast_detail::queue().front(), SDL_GetTicksNS()) < 1.0f && SDL_GetTicksNS() < deadline)
    SDL_Delay(10);
}

TEST_F(InterfaceFrame, NotificationsAreDrawnOverTheMenuAndItsPopups) {
  post_toast("Signed in to RetroAchievements", "", nullptr, 0, 0, 6000, ToastKind::success);
  const std::string toast = "##toast" + std::to_string(toast_detail::queue().front().serial);
  bool popup = false, clicked = false;
  auto menu = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    // The exchange clears the flag as it reads it, so the menu asks for the focus in one frame, as
    // a single click would.
    if (std::exchange(clicked, false)) ImGui::SetNextWindowFocus();  // as a click on the menu does
    ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoTitleBar);
    // Opened once and then left alone; asking again while it is open is avoided.
    if (popup && !ImGui::IsPopupOpen("Turn on hardcore?")) ImGui::OpenPopup("Turn on hardcore?");
    if (ImGui::BeginPopupModal("Turn on hardcore?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
      ImGui::TextUnformatted("The game restarts from the beginning. Your battery save is kept.");
      ImGui::EndPopup();
    }
    ImGui::End();
  };
  for (int i = 0; i < 3; ++i) frame(menu);  // the notice starts showing
  wait_until_faded_in();
  clicked = true;
  frame(menu);
  // A window that was not drawn gives -1, and the comparison below would then pass for any visible
  // notice.
  ASSERT_GE(draw_position("Settings"), 0);
  EXPECT_GT(draw_position(toast.c_str()), draw_position("Settings")) << "a click on the menu";
  popup = true;
  for (int i = 0; i < 3; ++i) frame(menu);
  ASSERT_GE(draw_position("Turn on hardcore?"), 0);
  EXPECT_GT(draw_position(toast.c_str()), draw_position("Turn on hardcore?")) << "a popup of the menu";
}

// In the window's first size on a 1280 by 800 screen the notice of the unwritten save lies over the
// top of the quit's question, which then asks about the same failure: the question is drawn over it.
TEST_F(InterfaceFrame, AQuestionIsDrawnOverTheNoticeThatWouldCoverIt) {
  SDL_SetWindowSize(window, 720, 480);
  SDL_SyncWindow(window);
  const UnsavedQuitView view{UnsavedEnding::quit, "The game's save could not be written",
                             "Permission denied: prefs/saves/4d0ab1d820035ec8817e3fe28c93b2d368ce11a6.sav. Your "
                             "progress is kept in memory, and writing is tried again until it works."};
  post_toast(view.title, view.detail, nullptr, 0, 0, 6000, ToastKind::error);
  const std::string toast = "##toast" + std::to_string(toast_detail::queue().front().serial);
  bool asking = false, open_now = false;
  auto game = [&] {
    // The dialog is drawn in every frame from here on, but told to open in the first of them
    // alone.
    if (asking) draw_unsaved_quit_dialog(std::exchange(open_now, false), view);
  };
  for (int i = 0; i < 3; ++i) frame(game);
  wait_until_faded_in();
  asking = open_now = true;
  for (int i = 0; i < 3; ++i) frame(game);  // measured, then shown
  // Dear ImGui takes the ID from the part starting at ###, so the window is found by that part
  // whatever title stands before it.
  const char* question = "Quit without saving?###unsaved-progress";
  ASSERT_GE(draw_position(question), 0);
  ASSERT_GE(draw_position(toast.c_str()), 0);
  // The drawing order matters only where the two overlap, so the test first makes sure that they
  // do.
  ASSERT_TRUE(ImGui::FindWindowByName(question)->Rect().Overlaps(ImGui::FindWindowByName(toast.c_str())->Rect()));
  EXPECT_GT(draw_position(question), draw_position(toast.c_str()));
}

TEST_F(InterfaceFrame, TheGameBehindTheLauncherIsTintedThenDarkenedTowardTheBottom) {
  SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 240, 160);
  ASSERT_NE(picture, nullptr) << SDL_GetError();
  const std::vector<std::uint8_t> white(240 * 160 * 4, 255);
  SDL_UpdateTexture(picture, nullptr, white.data(), 240 * 4);
  // Drawn straight to the renderer, outside any interface frame, so the pixels read back hold
  // nothing but the picture and its shading.
  draw_picture_backdrop(renderer, picture);
  const auto pixel_at = [&](int x, int y) {
    SDL_Rect one{x, y, 1, 1};
    SDL_Surface* read = SDL_RenderReadPixels(renderer, &one);
    Uint8 rgb[3] = {}, a = 0;
    if (read) SDL_ReadSurfacePixel(read, 0, 0, &rgb[0], &rgb[1], &rgb[2], &a);
    SDL_DestroySurface(read);
    return std::array<int, 3>{rgb[0], rgb[1], rgb[2]};
  };
  // White times the tint (120, 105, 150), then the background colour (28, 15, 12) over it: 45% at
  // the top edge, 80% at the bottom edge.
  const auto expected = [](float cover) {
    const float tint[3] = {120, 105, 150}, background[3] = {28, 15, 12};
    std::array<int, 3> out{};
    // Red at the top edge: 120 x 0.55 + 28 x 0.45 = 78.6, so 79. At the bottom edge: 120 x 0.2 +
    // 28 x 0.8 = 46.4, so 46.
    for (int c = 0; c < 3; ++c) out[c] = int(std::lround(tint[c] * (1 - cover) + background[c] * cover));
    return out;
  };
  // The cover grows linearly, so row 400, halfway down, has the mean of the two edges: (0.45 +
  // 0.80) / 2 = 0.625.
  for (const auto& [y, cover] : {std::pair{0, 0.45f}, std::pair{400, 0.625f}, std::pair{799, 0.80f}}) {
    const auto seen = pixel_at(640, y), wanted = expected(cover);
    // The margin of 3 allows for rounding in the tint, the blend and the gradient.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[c], wanted[c], 3) << "row " << y << " channel " << c;
  }
  std::uint8_t r = 0, g = 0, b = 0;
  SDL_GetTextureColorMod(picture, &r, &g, &b);
  // A channel is at most 255, so the sum reaches 765 only when none of the three is still tinted.
  EXPECT_EQ(r + g + b, 3 * 255) << "the game's texture is left as it was for playing";
  SDL_DestroyTexture(picture);
}

}  // namespace
}  // namespace quillmere
