// The entry point's work: parse the command line, pick exactly one mode and run it.
#pragma once

#include "main/options.h"

#include <string>
#include <vector>

namespace quillmere {

// Runs the program for the arguments after its name; returns the process exit status.
int run_command_line(const std::vector<std::string>& args);

// Checks a ROM for the external launcher and remembers it as the launcher's ROM (statuses 0, 2, 3).
int run_prepare(const Options& options);

// Exports and/or imports the battery save of the chosen ROM (export first); 0 when all went well.
int run_save_transfer(const Options& options);

// Creates or removes the shortcut that starts the game directly; 0 when it worked.
int run_shortcut_mode(const Options& options);

}  // namespace quillmere
