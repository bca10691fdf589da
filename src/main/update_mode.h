// --check-update and --update-now: the updater driven from the command line.
#pragma once

#include <string>

namespace quillmere {

// `mode` is "check" or "install"; returns the process exit status.
int run_update_mode(const std::string& mode);

}  // namespace quillmere
