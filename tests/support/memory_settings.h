// Settings held in a map, for tests of code that reads and writes through SettingsIO.
#pragma once

#include "storage/config.h"

#include <map>
#include <memory>
#include <string>

namespace quillmere::test {

// Gives code under test a SettingsIO whose callbacks work on a map in memory, which a test can
// fill or inspect directly. The map is shared, so callbacks and copies of this struct see the same
// values, and the callbacks may outlive it.
struct MemorySettings {
  std::shared_ptr<std::map<std::string, std::string>> values = std::make_shared<std::map<std::string, std::string>>();

  SettingsIO io() const {
    auto v = values;
    return SettingsIO{[v](const std::string& key, const std::string& fallback) {
                        const auto found = v->find(key);
                        return found == v->end() ? fallback : found->second;
                      },
                      [v](const std::string& key, const std::string& value) { (*v)[key] = value; }, [] {},
                      [v](const SettingChanges& changes) {
                        // A change without a value removes the key, so later reads return the
                        // fallback.
                        for (const auto& [key, value] : changes) {
                          if (value) (*v)[key] = *value;
                          else v->erase(key);
                        }
                      }};
  }
};

}  // namespace quillmere::test
