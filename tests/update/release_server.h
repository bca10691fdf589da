// The test release server (release_server.py) on 127.0.0.1, started once per test program; every
// download it hands out is the marker program.
#pragma once

#include <string>

#include "support/local_server.h"

namespace quillmere::update {

inline test::LocalServer& server() {
  static test::LocalServer instance({QUILLMERE_PYTHON, QUILLMERE_RELEASE_SERVER, QUILLMERE_MARKER_PROGRAM});
  return instance;
}

// Where the server describes the release of a scenario ("good", "bad-sum", ...).
inline std::string release_url(const std::string& scenario) { return server().url("/" + scenario + "/latest"); }

}  // namespace quillmere::update
