// The whole menu driven by synthetic key and controller events through Dear ImGui, without a mouse:
// every control of every page can be reached, and changing one writes settings.ini at once.
#include "ui/binding_tables.h"
#include "ui/menu_navigation.h"
#include "ui/settings_panel.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include "build_config.h"
#include "input/binding.h"
#include "storage/config.h"
#include "storage/settings_registry.h"
#include "support/fake_menu_host.h"
#include "support/temp_folder.h"
#include "support/virtual_pads.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

namespace quillmere {
namespace {

using test::fresh_folder;

enum class Device { keyboard, gamepad };

struct MenuDriver {
  explicit MenuDriver(const std::filesystem::path& folder, Device input_device = Device::keyboard)
      : config(DataFolder{folder}), device(input_device), panel(config, host) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60.0f;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    use_theme();  // the program's own fonts and sizes: the layout the keys move through
    panel.register_standard_pages();
  }
  ~MenuDriver() { ImGui::DestroyContext(); }

  void frame() {
    ImGui::NewFrame();
    panel.draw();
    ImGui::Render();
    for (const NavRow& control : panel.state().page_controls) {
      seen_controls.insert(control.page);
      if (control.cut_off) cut_off_controls.insert(control.page);
    }
  }
  void press(ImGuiKey key) {
    ImGui::GetIO().AddKeyEvent(key, true);
    frame();
    ImGui::GetIO().AddKeyEvent(key, false);
    frame();
    frame();  // what the key asked for shows on the next frame
  }
  // Directions and Back as the chosen device sends them.
  void up() { press(device == Device::keyboard ? ImGuiKey_UpArrow : ImGuiKey_GamepadDpadUp); }
  void down() { press(device == Device::keyboard ? ImGuiKey_DownArrow : ImGuiKey_GamepadDpadDown); }
  void right() { press(device == Device::keyboard ? ImGuiKey_RightArrow : ImGuiKey_GamepadDpadRight); }
  void left() { press(device == Device::keyboard ? ImGuiKey_LeftArrow : ImGuiKey_GamepadDpadLeft); }
  void back() { press(device == Device::keyboard ? ImGuiKey_Backspace : ImGuiKey_GamepadFaceRight); }
  void activate() { press(device == Device::keyboard ? ImGuiKey_Enter : ImGuiKey_GamepadFaceDown); }

  // The program's own fonts and sizes instead of Dear ImGui's.
  void use_theme() {
    apply_theme(1.0f);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  ImGuiID focus() const { return ImGui::GetCurrentContext()->NavId; }
  int shown_tooltips() const {
    int shown = 0;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
      if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active) ++shown;
    return shown;
  }
  std::string focused_row() const {
    for (const NavRow& row : panel.state().nav_rows)
      if (row.focus_id == focus()) return row.page_row ? row.page : row.page.empty() ? "<action>" : "Settings";
    return {};
  }
  std::string focused_control() const {
    for (const NavRow& control : panel.state().page_controls)
      if (control.focus_id == focus()) return control.page;
    return {};
  }
  // From the first row, down to the row of the page.
  void go_to_row(const std::string& page) {
    for (int i = 0; i < 20 && focused_row() != page; ++i) down();
  }
  // Opens the menu on the page and moves into it, to its first control.
  void enter_page(const std::string& page) {
    panel.open(page);
    frame();
    go_to_row(page);
    right();
  }
  // Down from the page's first control to the one named.
  void go_to_control(const std::string& control) {
    for (int i = 0; i < 30 && focused_control() != control; ++i) down();
  }

  // Every control of the current page: cards outside the page's view draw nothing, so the page is
  // scrolled from top to bottom with the mouse wheel, which leaves the keyboard focus alone.
  std::set<std::string> controls_of_page() {
    seen_controls.clear();
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(io.DisplaySize.x * 0.6f, io.DisplaySize.y * 0.5f);  // over the page body
    frame();
    for (float wheel : {-1.0f, 1.0f}) {
      for (int step = 0; step < 40; ++step) {
        io.AddMouseWheelEvent(0.0f, wheel);
        frame();
      }
    }
    io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
    frame();
    return seen_controls;
  }

  Config config;
  Device device;
  test::FakeMenuHost host;
  SettingsPanel panel;
  std::set<std::string> seen_controls;  // the controls recorded by the frames since the last clear
  std::set<std::string> cut_off_controls;
};

const std::vector<std::string> page_order = {"Game", "Display", "Sound", "Controls", "Cheats", "About"};

void every_control_is_reachable(Device device) {
  const auto folder = fresh_folder();
  MenuDriver menu(folder, device);
  // Controls that are disabled by default are enabled first: an overlay and turbo.
  menu.config.set("display.overlay", "Grid");
  menu.config.set_bool("input.turbo", true);
  menu.panel.open();
  menu.frame();
  menu.frame();
  EXPECT_EQ(menu.focused_row(), "<action>");  // "Close" takes the default focus

  for (const std::string& page : page_order) {
    // Page rows come after "Close" and "Settings".
    menu.go_to_row(page);
    ASSERT_EQ(menu.focused_row(), page);
    menu.right();
    ASSERT_EQ(menu.panel.state().current_page, page);
    const std::set<std::string> all = menu.controls_of_page();
    // Every line the Down key reaches, swept to the right and to the left. A Left that cannot
    // move returns to the page's row, so each sweep starts again from the page's first control.
    std::set<std::string> reached;
    EXPECT_NE(menu.focused_control(), "") << page << ": the first control takes the focus";
    // Back until the focus is on the page's row (Left would change a focused slider).
    auto to_row = [&] {
      for (int i = 0; i < 8 && menu.focused_row() != page; ++i) menu.back();
    };
    // A slider's arrows change it: its help marker counts as reached when the slider, focused,
    // shows the marker's text (the marker is the control recorded right after it).
    auto note_reached = [&] {
      const std::string focused = menu.focused_control();
      reached.insert(focused);
      const std::vector<NavRow>& controls = menu.panel.state().page_controls;
      for (std::size_t i = 0; i + 1 < controls.size(); ++i)
        if (controls[i].page == focused && controls[i + 1].page.starts_with("(?) ") && menu.shown_tooltips() == 1)
          reached.insert(controls[i + 1].page);
    };
    auto enter_at_line = [&](int line) {
      to_row();
      menu.right();
      for (int i = 0; i < line; ++i) {
        const ImGuiID before = menu.focus();
        menu.down();
        if (menu.focus() == before) return false;
      }
      return true;
    };
    // Up from the first control: what sits above it (a help marker on a line of text).
    enter_at_line(0);
    for (int above = 0; above < 6; ++above) {
      const ImGuiID before = menu.focus();
      menu.up();
      if (menu.focus() == before || menu.focused_control().empty()) break;
      reached.insert(menu.focused_control());
    }
    for (int line = 0; line < 60; ++line) {
      if (!enter_at_line(line)) break;
      note_reached();
      for (ImGuiKey towards : {ImGuiKey_RightArrow, ImGuiKey_LeftArrow}) {
        if (towards == ImGuiKey_LeftArrow && !enter_at_line(line)) break;
        for (int across = 0; across < 6; ++across) {
          const ImGuiID before = menu.focus();
          if (towards == ImGuiKey_RightArrow) menu.right();
          else menu.left();
          if (menu.focus() == before || menu.focused_control().empty()) break;
          reached.insert(menu.focused_control());
        }
      }
    }
    enter_at_line(0);
    menu.back();  // Backspace or B: back to the row, on every page
    reached.erase("");
    std::vector<std::string> missed;
    std::set_difference(all.begin(), all.end(), reached.begin(), reached.end(), std::back_inserter(missed));
    EXPECT_EQ(missed, std::vector<std::string>{}) << page << ": controls the keys never reached";
    EXPECT_TRUE(std::includes(all.begin(), all.end(), reached.begin(), reached.end())) << page;
    EXPECT_GE(all.size(), 1u) << page;
    EXPECT_EQ(menu.focused_row(), page) << "Back inside a page returns to its row";
    EXPECT_TRUE(menu.panel.is_open());
  }
  menu.back();  // on a row: closes
  EXPECT_FALSE(menu.panel.is_open());
}

TEST(MenuKeyboard, EveryControlOfEveryPageIsReachableWithTheKeyboard) { every_control_is_reachable(Device::keyboard); }
TEST(MenuKeyboard, EveryControlOfEveryPageIsReachableWithAController) { every_control_is_reachable(Device::gamepad); }

TEST(MenuLayout, NoControlIsCutOffInTheSmallestWindow) {
  const auto folder = fresh_folder();
  MenuDriver menu(folder);
  ImGui::GetIO().DisplaySize = ImVec2(720, 480);
  menu.config.set("display.overlay", "Grid");
  menu.config.set_bool("input.turbo", true);
  for (const std::string& page : page_order) {
    menu.enter_page(page);
    ASSERT_EQ(menu.panel.state().current_page, page);
    EXPECT_FALSE(menu.controls_of_page().empty()) << page;
  }
  EXPECT_EQ(menu.cut_off_controls, std::set<std::string>{});
}

TEST(MenuKeyboard, LeftAtTheLeftEdgeOfAPageReturnsToItsRow) {
  const auto folder = fresh_folder();
  MenuDriver menu(folder);
  menu.config.set_int("audio.volume", 0);  // a slider with nothing to decrease
  menu.enter_page("Sound");
  ASSERT_EQ(menu.focused_control(), "Game volume");
  menu.left();
  for (int i = 0; i < 3; ++i) menu.frame();
  EXPECT_EQ(menu.focused_row(), "Sound");
}

TEST(MenuKeyboard, APageLeftScrolledDownIsEnteredAtItsFirstControl) {
  const auto folder = fresh_folder();
  MenuDriver menu(folder);
  menu.enter_page("Controls");
  for (int i = 0; i < 22; ++i) menu.down();  // into the Shortcuts table: the Buttons card scrolls away
  ASSERT_NE(menu.focused_control(), "Up keyboard");
  for (int i = 0; i < 8 && menu.focused_row() != "Controls"; ++i) menu.left();
  menu.right();
  EXPECT_EQ(menu.focused_control(), "Up keyboard");
}

// Arrows change a focused slider at once, five at a time or one with Shift (the left shoulder on a
// controller); Left from the lowest value goes back to the navigation.
TEST(MenuKeyboard, ArrowsMoveAFocusedSliderAtOnce) {
  for (Device device : {Device::keyboard, Device::gamepad}) {
    const auto folder = fresh_folder();
    MenuDriver menu(folder, device);
    menu.enter_page("Sound");
    ASSERT_EQ(menu.focused_control(), "Game volume");
    const auto volume = [&] { return Config(DataFolder{folder}).get("audio.volume", ""); };
    menu.left();
    EXPECT_EQ(volume(), "95");
    menu.left();
    EXPECT_EQ(volume(), "90");
    const ImGuiKey fine = device == Device::keyboard ? ImGuiKey_LeftShift : ImGuiKey_GamepadL1;
    ImGui::GetIO().AddKeyEvent(fine, true);
    if (device == Device::keyboard) ImGui::GetIO().AddKeyEvent(ImGuiMod_Shift, true);
    menu.right();
    ImGui::GetIO().AddKeyEvent(fine, false);
    if (device == Device::keyboard) ImGui::GetIO().AddKeyEvent(ImGuiMod_Shift, false);
    menu.frame();
    EXPECT_EQ(volume(), "91");
    EXPECT_EQ(menu.focused_control(), "Game volume") << "the arrows changed the value, not the focus";
    menu.right();
    menu.right();
    EXPECT_EQ(volume(), "100");
    menu.right();  // nothing to increase: on to the help marker
    EXPECT_EQ(menu.focused_control().rfind("(?) How loud", 0), 0u) << menu.focused_control();
    menu.left();
    EXPECT_EQ(menu.focused_control(), "Game volume");
    EXPECT_EQ(volume(), "100");

    menu.config.set_int("audio.volume", 0);
    menu.frame();
    menu.left();
    for (int i = 0; i < 8; ++i) menu.frame();
    EXPECT_EQ(menu.focused_row(), "Sound") << "nothing to decrease: Left leads to the navigation";
    EXPECT_EQ(volume(), "0");
  }
}

TEST(MenuKeyboard, TheAboutLinkOpensTheProjectsPage) {
  const auto folder = fresh_folder();
  MenuDriver menu(folder);
  menu.enter_page("About");
  ASSERT_EQ(menu.focused_control(), project_page_address());
  menu.activate();
  EXPECT_EQ(menu.host.opened,
            std::vector<std::string>{"https://github.com/" + std::string(build::github_owner) + "/Quillmere"});
}

TEST(MenuKeyboard, ChangeRomAsksForTheDialog) {
  const auto folder = fresh_folder();
  MenuDriver menu(folder);
  menu.enter_page("Game");
  menu.go_to_control("Change ROM...");
  ASSERT_EQ(menu.focused_control(), "Change ROM...");
  menu.activate();
  EXPECT_EQ(menu.host.rom_dialogs, 1);
}

TEST(MenuKeyboard, TheFullscreenSwitchAsksTheWindow) {
  const auto folder = fresh_folder();
  MenuDriver menu(folder);
  menu.enter_page("Display");
  menu.go_to_control("Fullscreen");
  ASSERT_EQ(menu.focused_control(), "Fullscreen");
  menu.activate();
  EXPECT_EQ(read_setting(menu.config, settings::fullscreen), 1u);
  menu.activate();
  EXPECT_EQ(read_setting(menu.config, settings::fullscreen), 0u);
  EXPECT_EQ(menu.host.fullscreen, (std::vector<bool>{true, false}));
}

TEST(MenuKeyboard, HardcoreModeLocksTheCheats) {
  for (const bool hardcore : {false, true}) {
    const auto folder = fresh_folder();
    MenuDriver menu(folder);
    menu.host.hardcore = hardcore;
    menu.enter_page("Cheats");
    menu.activate();  // on the first switch, Infinite HP, when it can take the focus
    EXPECT_EQ(read_setting(menu.config, settings::cheat_hp), !hardcore) << "hardcore " << hardcore;
  }
}

TEST(MenuKeyboard, DamagedSettingsAreShownButNotWrittenUntilTheyAreChanged) {
  const auto folder = fresh_folder();
  const std::string damaged =
      "audio.volume = loud\r\ndisplay.aspect = 4:3\r\ndisplay.overlay = Grid\r\ndisplay.overlay_strength = 250\r\n"
      "display.scale = Huge\r\ninput.deadzone = -3\r\ninput.turbo = 1\r\ninput.turbo.rate = 99\r\n"
      "input.turbo.buttons = Q\r\ncheats.hp = sometimes\r\nstates.autoload = 2\r\nbios.path = \r\n";
  test::write_text(folder / "settings.ini", damaged);
  MenuDriver menu(folder);
  menu.panel.open();
  menu.frame();
  for (const std::string& page : page_order) {
    menu.go_to_row(page);
    menu.right();
    ASSERT_EQ(menu.panel.state().current_page, page);
    menu.controls_of_page();  // every card of the page drawn
    // Back, not Left: Left would change a focused slider.
    for (int i = 0; i < 8 && menu.focused_row() != page; ++i) menu.back();
    ASSERT_EQ(menu.focused_row(), page);
  }
  EXPECT_EQ(test::read_text(folder / "settings.ini"), damaged);

  // A change on the Display page stores the page's options as they were shown.
  for (int i = 0; i < 20 && menu.focused_row() != "Display"; ++i) menu.up();
  menu.right();
  ASSERT_EQ(menu.focused_control(), "Pixel perfect (integer scaling)");
  menu.activate();
  const Config stored(DataFolder{folder});
  EXPECT_EQ(stored.get("display.scale", ""), "Integer");
  EXPECT_EQ(stored.get("display.aspect", ""), "3:2");
  EXPECT_EQ(stored.get("display.overlay_strength", ""), "40");
  EXPECT_EQ(stored.get("audio.volume", ""), "loud") << "other pages' values stay as they were";
}

TEST(MenuKeyboard, ChangingControlsWritesSettingsAtOnce) {
  const auto folder = fresh_folder();
  MenuDriver menu(folder, Device::gamepad);
  menu.enter_page("Cheats");
  ASSERT_EQ(menu.focused_control(), "Infinite HP");
  menu.activate();
  EXPECT_EQ(Config(DataFolder{folder}).get("cheats.hp", ""), "true");

  // A slider: select it, activate, then Left.
  menu.back();
  menu.up();
  menu.up();  // Controls, Sound
  ASSERT_EQ(menu.focused_row(), "Sound");
  menu.right();
  ASSERT_EQ(menu.focused_control(), "Game volume");
  menu.activate();
  menu.left();
  menu.left();
  menu.activate();
  EXPECT_EQ(Config(DataFolder{folder}).get("audio.volume", ""), "98");
  EXPECT_EQ(menu.focused_control(), "Game volume");  // Left changed the value, not the focus
}

TEST(MenuKeyboard, BackLeavesABindingCellAndDeleteOrXClearsIt) {
  for (Device device : {Device::keyboard, Device::gamepad}) {
    const auto folder = fresh_folder();
    MenuDriver menu(folder, device);
    menu.enter_page("Controls");
    ASSERT_EQ(menu.focused_control(), "Up keyboard");  // the first control of the page
    // The built-in bindings apply while nothing is stored; opening the page stores nothing.
    const auto up_binding = [&] {
      Config config(DataFolder{folder});
      return format_button_list(load_bindings(settings_io(config)).of(GbaButton::Up));
    };
    ASSERT_EQ(up_binding(), "key:Up | pad:dpup | axis:lefty-");
    EXPECT_EQ(Config(DataFolder{folder}).get("input.Up", "missing"), "missing");
    menu.back();
    EXPECT_EQ(menu.focused_row(), "Controls") << "Back goes back, it never clears";
    EXPECT_EQ(up_binding(), "key:Up | pad:dpup | axis:lefty-");

    menu.right();
    ASSERT_EQ(menu.focused_control(), "Up keyboard");
    menu.press(device == Device::keyboard ? ImGuiKey_Delete : ImGuiKey_GamepadFaceLeft);
    EXPECT_EQ(menu.focused_control(), "Up keyboard");
    // Only the keyboard column's binding goes.
    EXPECT_EQ(Config(DataFolder{folder}).get("input.Up", ""), "pad:dpup | axis:lefty-");
    menu.activate();  // Enter or A starts a capture: the cell asks for a key
    EXPECT_TRUE(menu.panel.capturing());
    menu.panel.close();  // closing the menu cancels it
    EXPECT_FALSE(menu.panel.capturing());
  }
}

TEST(MenuKeyboard, BOnAControllerIsTheCapturesWhileABindingIsCaptured) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
  const auto folder = fresh_folder();
  {
    test::VirtualPad pad;  // open before the menu's input system, which opens it too
    MenuDriver menu(folder, Device::gamepad);
    menu.enter_page("Controls");
    menu.right();
    ASSERT_EQ(menu.focused_control(), "Up controller");
    menu.activate();
    ASSERT_TRUE(menu.panel.capturing());
    // B reaches the capture as an SDL event and Dear ImGui as its cancel key in the same frame.
    SDL_Event event{};
    event.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    event.gbutton.which = pad.id;
    event.gbutton.button = SDL_GAMEPAD_BUTTON_EAST;
    event.gbutton.down = true;
    EXPECT_TRUE(menu.panel.handle_event(event));
    EXPECT_FALSE(menu.panel.capturing()) << "B became Up's controller binding";
    menu.press(ImGuiKey_GamepadFaceRight);
    EXPECT_TRUE(menu.panel.is_open());
    EXPECT_EQ(menu.focused_control(), "Up controller") << "the B that was captured did not also act as Back";
    EXPECT_EQ(Config(DataFolder{folder}).get("input.Up", ""), "pad:b | key:Up");
  }
  SDL_Quit();
}

TEST(MenuKeyboard, BackWithAPopupOpenIsThePopups) {
  const auto folder = fresh_folder();
  MenuDriver menu(folder, Device::gamepad);
  menu.enter_page("Display");
  for (int i = 0; i < 6 && menu.focused_control() != "Widescreen view"; ++i) menu.down();
  ASSERT_EQ(menu.focused_control(), "Widescreen view");
  menu.activate();  // the combo's list opens
  ASSERT_TRUE(menu.panel.popup_open());
  menu.back();
  EXPECT_FALSE(menu.panel.popup_open()) << "B closed the list";
  EXPECT_EQ(menu.focused_control(), "Widescreen view") << "and did nothing else";
  menu.back();
  EXPECT_EQ(menu.focused_row(), "Display");
  menu.back();
  EXPECT_FALSE(menu.panel.is_open());
}

TEST(MenuKeys, EscapeClosesTheMenuOnlyWhenNothingElseUsesIt) {
  const struct {
    MenuKey key;
    bool capturing, popup_or_editing;
    MenuKeyRoute route;
  } cases[] = {
      {MenuKey::escape, false, false, MenuKeyRoute::close_menu},
      {MenuKey::escape, false, true, MenuKeyRoute::popup},
      {MenuKey::escape, true, false, MenuKeyRoute::capture},  // keeps the current binding
      {MenuKey::escape, true, true, MenuKeyRoute::capture},
      {MenuKey::f1, false, true, MenuKeyRoute::close_menu},
      {MenuKey::f1, true, false, MenuKeyRoute::close_menu},
      {MenuKey::other, true, false, MenuKeyRoute::capture},
      {MenuKey::other, false, true, MenuKeyRoute::interface},
      {MenuKey::other, false, false, MenuKeyRoute::interface},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(route_menu_key(c.key, c.capturing, c.popup_or_editing), c.route)
        << int(c.key) << " capturing " << c.capturing << " popup or text field " << c.popup_or_editing;
  }
}

TEST(MenuKeyboard, HelpMarkersAreReachedAndShowTheirTextWhileFocused) {
  for (Device device : {Device::keyboard, Device::gamepad}) {
    {
      MenuDriver menu(fresh_folder(), device);
      menu.enter_page("Display");
      ASSERT_EQ(menu.focused_control(), "Pixel perfect (integer scaling)");
      EXPECT_EQ(menu.shown_tooltips(), 0);
      menu.right();
      const std::string help = menu.focused_control();
      EXPECT_EQ(help.rfind("(?) ", 0), 0u) << help;
      EXPECT_EQ(menu.shown_tooltips(), 1) << "the text shows while the marker has the focus";
      menu.left();
      EXPECT_EQ(menu.focused_control(), "Pixel perfect (integer scaling)");
      EXPECT_EQ(menu.shown_tooltips(), 0);
    }
    // A slider's arrows change it; its help shows while the slider itself has the focus.
    MenuDriver sound(fresh_folder(), device);
    sound.enter_page("Sound");
    ASSERT_EQ(sound.focused_control(), "Game volume");
    EXPECT_EQ(sound.shown_tooltips(), 1);
  }
}

TEST(MenuKeyboard, APageOfPlainWidgetsIsEnteredAtItsFirstOne) {
  // As the Achievements and Updates pages are: the theme's widgets, without the menu's records.
  const auto folder = fresh_folder();
  MenuDriver menu(folder);
  ImGuiID first = 0, second = 0;
  register_page(
      menu.panel.state(), "Achievements",
      [&] {
        section_heading("RetroAchievements");
        bool on = true;
        toggle_switch("Earn achievements while playing", &on);
        first = ImGui::GetItemID();
        theme_button("Sign in", ImVec2(120, 0), ButtonStyle::primary);
        second = ImGui::GetItemID();
      },
      false);
  menu.enter_page("Achievements");
  menu.frame();  // Dear ImGui finds a window's first item on the frame after it is asked to
  ASSERT_NE(first, 0u);
  EXPECT_EQ(menu.focus(), first) << "the focus stayed in the navigation column: " << menu.focused_row();
  menu.down();
  EXPECT_EQ(menu.focus(), second);
}

// The page body's scroll position and how far it can scroll.
ImVec2 body_scroll() {
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (window->Active && std::string_view(window->Name).find("/body_") != std::string_view::npos)
      return {window->Scroll.y, window->ScrollMax.y};
  return {-1.0f, -1.0f};
}

// Text below a page's last control (as on the Updates and Achievements pages) is reached with Page
// Down, or the controller's right stick, not only with the mouse wheel; Page Up goes back.
TEST(MenuKeyboard, PageDownAndTheRightStickScrollToTheTextBelowTheLastControl) {
  for (Device device : {Device::keyboard, Device::gamepad}) {
    MenuDriver menu(fresh_folder(), device);
    ImGui::GetIO().DisplaySize = ImVec2(720, 480);
    register_page(
        menu.panel.state(), "Updates",
        [&] {
          section_heading("Version");
          theme_button("Check for updates", ImVec2(160, 0), ButtonStyle::secondary);
          for (int line = 0; line < 40; ++line) ImGui::TextWrapped("A line of the release notes.");
        },
        false);
    menu.enter_page("Updates");
    menu.frame();
    ASSERT_GT(body_scroll().y, 100.0f) << "the page is longer than its view";
    const ImGuiKey down = device == Device::keyboard ? ImGuiKey_PageDown : ImGuiKey_GamepadRStickDown;
    const ImGuiKey up = device == Device::keyboard ? ImGuiKey_PageUp : ImGuiKey_GamepadRStickUp;
    for (int i = 0; i < 60 && body_scroll().x < body_scroll().y; ++i) menu.press(down);
    EXPECT_EQ(body_scroll().x, body_scroll().y) << "the last line is in view";
    for (int i = 0; i < 60 && body_scroll().x > 0.0f; ++i) menu.press(up);
    EXPECT_EQ(body_scroll().x, 0.0f);
  }
}

TEST(MenuPages, TheServicesPagesComeBetweenCheatsAndAbout) {
  Config config(DataFolder{fresh_folder()});
  test::FakeMenuHost host;
  SettingsPanel panel{config, host};
  register_page(
      panel.state(), "States", [] {}, false);  // registered before the standard pages
  panel.register_standard_pages({{"Achievements", [] {}}, {"Updates", [] {}}});
  std::vector<std::string> names;
  for (const Page& page : collect_pages(panel.state(), {})) names.push_back(page.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Game", "Display", "Sound", "Controls", "States", "Cheats", "Achievements",
                                             "Updates", "About"}));
}

TEST(BindingTables, TestRumbleStrength) {
  EXPECT_EQ(test_rumble_strength(100).low, 62258);
  EXPECT_EQ(test_rumble_strength(100).high, 36044);
  EXPECT_EQ(test_rumble_strength(75).low, 46694);  // 0.75 x 0.95 x 65535 rounded to nearest
  EXPECT_EQ(test_rumble_strength(75).high, 27033);
  // The setting is used within 10..100 %, as the slider and the game's rumble use it.
  EXPECT_EQ(test_rumble_strength(0).low, 6226);
  EXPECT_EQ(test_rumble_strength(0).high, 3604);
  EXPECT_EQ(test_rumble_strength(250).low, 62258);
}

}  // namespace
}  // namespace quillmere
