#include "ui/turbo_buttons.h"

#include "input/binding.h"
#include "storage/config.h"
#include "storage/settings_registry.h"

#include <cctype>

namespace quillmere {

namespace {

constexpr TurboButton offered[] = {{"A", 1u << 0}, {"B", 1u << 1}, {"L", 1u << 9}, {"R", 1u << 8}};

std::string trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

}  // namespace

std::span<const TurboButton> turbo_buttons_offered() { return offered; }

std::uint16_t turbo_buttons_shown(const Config& config) {
  const auto found = config.values().find(settings::turbo_buttons.key);
  if (found == config.values().end()) return settings::turbo_buttons.fallback;
  if (trimmed(found->second).empty()) return 0;  // every turbo button turned off
  const std::uint16_t mask = parse_turbo_buttons(found->second);
  return mask != 0 ? mask : settings::turbo_buttons.fallback;  // text that names no button is damaged
}

}  // namespace quillmere
