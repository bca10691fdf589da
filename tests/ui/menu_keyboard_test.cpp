// The whole menu driven by synthetic key and controller events through Dear ImGui, without a mouse:
// every control of every page can be reached, and changing one writes settings.ini at once.
#include "ui/settings_panel.h"

#include "storage/config.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <set>

namespace quillmere {
namespace {

using test::fresh_folder;

enum class Device { keyboard, gamepad };

struct MenuDriver {
    explicit MenuDriver(const std::filesystem::path& folder, Device input_device = Device::keyboard)
        : config(DataFolder{folder}), device(input_device), panel(MenuHost{}) {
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
        panel.host().config = &config;
        panel.host().controllers_connected = [] { return 1; };
        panel.host().rumble = [this](std::uint16_t low, std::uint16_t high, std::uint32_t ms) {
            rumbles.push_back({low, high, ms});
        };
        panel.register_standard_pages();
    }
    ~MenuDriver() { ImGui::DestroyContext(); }

    void frame() {
        ImGui::NewFrame();
        panel.draw();
        ImGui::Render();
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

    ImGuiID focus() const { return ImGui::GetCurrentContext()->NavId; }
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

    Config config;
    Device device;
    SettingsPanel panel;
    struct Rumble {
        std::uint16_t low, high;
        std::uint32_t ms;
    };
    std::vector<Rumble> rumbles;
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
        std::set<std::string> reached;
        reached.insert(menu.focused_control());
        EXPECT_NE(menu.focused_control(), "") << page << ": the first control takes the focus";
        for (int step = 0; step < 40; ++step) {
            for (int across = 0; across < 6; ++across) {  // along a line, then down to the next
                const ImGuiID before = menu.focus();
                menu.right();
                if (menu.focus() == before) break;
                reached.insert(menu.focused_control());
            }
            menu.down();
            reached.insert(menu.focused_control());
        }
        std::set<std::string> all;
        for (const NavRow& control : menu.panel.state().page_controls) all.insert(control.page);
        reached.erase("");
        EXPECT_EQ(reached, all) << page;
        EXPECT_GE(all.size(), 1u) << page;
        menu.back();
        EXPECT_EQ(menu.focused_row(), page) << "Back inside a page returns to its row";
        EXPECT_TRUE(menu.panel.is_open());
    }
    menu.back();  // on a row: closes
    EXPECT_FALSE(menu.panel.is_open());
}

TEST(MenuKeyboard, EveryControlOfEveryPageIsReachableWithTheKeyboard) { every_control_is_reachable(Device::keyboard); }
TEST(MenuKeyboard, EveryControlOfEveryPageIsReachableWithAController) { every_control_is_reachable(Device::gamepad); }

TEST(MenuKeyboard, LeftAtTheLeftEdgeOfAPageReturnsToItsRow) {
    const auto folder = fresh_folder();
    MenuDriver menu(folder);
    menu.panel.open("Sound");
    menu.frame();
    menu.go_to_row("Sound");
    menu.right();
    ASSERT_EQ(menu.focused_control(), "Game volume");
    menu.left();
    for (int i = 0; i < 3; ++i) menu.frame();
    EXPECT_EQ(menu.focused_row(), "Sound");
}

TEST(MenuKeyboard, ChangingControlsWritesSettingsAtOnce) {
    const auto folder = fresh_folder();
    MenuDriver menu(folder, Device::gamepad);
    menu.panel.open("Cheats");
    menu.frame();
    menu.go_to_row("Cheats");
    menu.right();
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

TEST(MenuKeyboard, TestRumbleUsesTheStrength) {
    const auto folder = fresh_folder();
    MenuDriver menu(folder);
    menu.config.set_int("input.rumble_strength", 100);
    menu.panel.open("Controls");
    menu.frame();
    menu.go_to_row("Controls");
    menu.right();
    for (int i = 0; i < 20 && menu.focused_control() != "Test rumble"; ++i) menu.down();
    ASSERT_EQ(menu.focused_control(), "Test rumble");
    menu.activate();
    ASSERT_EQ(menu.rumbles.size(), 1u);
    EXPECT_EQ(menu.rumbles[0].low, 62258);
    EXPECT_EQ(menu.rumbles[0].high, 36044);
    EXPECT_EQ(menu.rumbles[0].ms, 300u);
}

}  // namespace
}  // namespace quillmere
