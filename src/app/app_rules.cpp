#include "app/app_rules.h"

#include <algorithm>
#include <cctype>

namespace quillmere {
namespace {

// Leading decimal digits, saturating well below int's limit; no digits read as 0.
int leading_number(std::string_view text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        if (value < 0x7FFFFFFF) value = value * 10 + (c - '0');
    }
    return int(std::min(value, 0x7FFFFFFFLL));
}

}  // namespace

WindowSize initial_window_size(int usable_width, int usable_height, int option_width, int option_height) {
    WindowSize size;
    if (usable_width > 0 && usable_height > 0) {
        const int k = std::clamp(std::min(3 * usable_width / 960, 3 * usable_height / 640), 3, 12);
        size = {240 * k, 160 * k};
    }
    if (option_width > 0) size.width = option_width;
    if (option_height > 0) size.height = option_height;
    return size;
}

std::vector<StateScriptItem> parse_state_script(std::string_view script) {
    std::vector<StateScriptItem> items;
    while (!script.empty()) {
        const std::size_t comma = script.find(',');
        const std::string_view piece = script.substr(0, comma);
        script = comma == std::string_view::npos ? std::string_view() : script.substr(comma + 1);
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos || colon + 1 >= piece.size()) continue;
        const char operation = piece[colon + 1];
        if (operation != 's' && operation != 'l') continue;
        items.push_back({leading_number(piece.substr(0, colon)), operation, leading_number(piece.substr(colon + 2))});
    }
    return items;
}

LaunchDecision decide_launch(const LaunchFacts& facts) {
    const char* autoload_failed = "Couldn't auto-load the save state";
    if (!facts.rom_chosen) {
        if (!facts.play && !facts.autoload) return {};
        return {LaunchAction::report, facts.autoload ? autoload_failed : "Couldn't start the game",
                facts.rom_problem.empty() ? "No ROM is chosen yet." : facts.rom_problem};
    }
    if (facts.shift_held) return {};
    if (!facts.autoload) return {facts.play ? LaunchAction::start_game : LaunchAction::stay, {}, {}};
    if (facts.usable_state) return {LaunchAction::load_latest_state, {}, {}};
    if (!facts.unusable_state_text.empty()) return {LaunchAction::report, autoload_failed, facts.unusable_state_text};
    return {LaunchAction::start_game, {}, {}};
}

std::string settings_page_name(std::string requested) {
    if (!requested.empty()) requested[0] = char(std::toupper(static_cast<unsigned char>(requested[0])));
    return requested;
}

}  // namespace quillmere
