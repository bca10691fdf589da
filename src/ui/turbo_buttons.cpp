#include "ui/turbo_buttons.h"

#include "storage/config.h"

#include <cctype>

namespace quillmere {

namespace {

// In the order of the GBA key register bits.
constexpr const char* button_names[] = {"A", "B", "Select", "Start", "Right", "Left", "Up", "Down", "R", "L"};
constexpr std::uint16_t default_turbo = 0x3;  // A and B

constexpr TurboButton offered[] = {{"A", 1u << 0}, {"B", 1u << 1}, {"L", 1u << 9}, {"R", 1u << 8}};

std::string trimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

bool same_name(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return i == a.size() && b[i] == 0;
}

}  // namespace

std::span<const TurboButton> turbo_buttons_offered() { return offered; }

bool parse_turbo_buttons(const std::string& text, std::uint16_t& mask) {
    mask = 0;
    bool any = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string name = trimmed(text.substr(start, comma - start));
        for (int bit = 0; bit < 10; ++bit) {
            if (same_name(name, button_names[bit])) {
                mask = static_cast<std::uint16_t>(mask | (1u << bit));
                any = true;
            }
        }
        start = comma + 1;
    }
    return any;
}

std::string format_turbo_buttons(std::uint16_t mask) {
    std::string text;
    for (int bit = 0; bit < 10; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (!text.empty()) text += ", ";
        text += button_names[bit];
    }
    return text;
}

std::uint16_t turbo_buttons_shown(const Config& config) {
    const auto found = config.values().find("input.turbo.buttons");
    if (found == config.values().end()) return default_turbo;
    if (trimmed(found->second).empty()) return 0;  // every turbo button turned off
    std::uint16_t mask = 0;
    return parse_turbo_buttons(found->second, mask) ? mask : default_turbo;
}

}  // namespace quillmere
