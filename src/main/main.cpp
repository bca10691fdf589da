// Quillmere's entry point: everything happens in run_command_line.
#include "main/modes.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return quillmere::run_command_line(args);
}
