/*
 * Supplies the fixed list of turbo buttons on offer and works out the set to show, taking the
 * setting's fallback when its key is missing.
 */
#include "ui/turbo_buttons.h"

#include "input/binding.h"
#include "storage/config.h"
#include "storage/settings_registry.h"

namespace quillmere {

namespace {

constexpr TurboButton offered[] = {{"A", 1u << 0}, {"B", 1u << 1}, {"L", 1u << 9}, {"R", 1u << 8}};

}  // namespace

// The span views a constant static array, so it never dangles.
std::span<const TurboButton> turbo_buttons_offered() { return offered; }

std::uint16_t turbo_buttons_shown(const Config& config) {
  const auto found = config.values().find(settings::turbo_buttons.key);
  if (found == config.values().end()) return settings::turbo_buttons.fallback;
  return parse_turbo_buttons(found->second);  // naming no button ("", "none") turns every one off
}

}  // namespace quillmere
