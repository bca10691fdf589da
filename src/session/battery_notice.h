// What the player is told about the battery file: a notice when writing it starts failing (with the
// reason, once per streak of failures) and one when it works again.
#pragma once

#include <optional>
#include <string>

namespace quillmere {

struct Machine;

struct BatteryNotice {
  std::string title;
  std::string detail;
  bool error = false;
};

class BatteryWriteWatch {
 public:
  // Called after each emulated frame; a notice only when the machine's write state changed.
  std::optional<BatteryNotice> observe(const Machine& machine);

 private:
  const Machine* machine_ = nullptr;
  bool failing_ = false;
};

}  // namespace quillmere
