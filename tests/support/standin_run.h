// Runs the stand-in cartridge frame by frame with a scripted input, for tests of the features that
// work on a running game.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "base/input_script.h"
#include "core/machine.h"
#include "support/standin_rom.h"

namespace quillmere::test {

class StandinRun {
 public:
  explicit StandinRun(const std::string& script) : script_(parse_input_script(script)) {
    machine = Machine::create(standin_rom(), {});
  }
  // Emulates one frame with the script's buttons for it.
  void step() {
    machine->set_keys(script_.mask_for_frame(frame));
    machine->run_frame();
    ++frame;
  }
  std::span<u8> ewram() { return {machine->ewram, ewram_size}; }

  std::unique_ptr<Machine> machine;
  int frame = 0;

 private:
  InputScript script_;
};

}  // namespace quillmere::test
