// Quillmere's entry point: everything happens in run_command_line.
#include "main/modes.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // A message written to a closed pipe (the reader of our output went away) fails quietly instead
  // of ending the program, the game and its unwritten save with it.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return quillmere::run_command_line(args);
}
