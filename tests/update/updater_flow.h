// The updater's tests against the release server: each test gets a fresh folder holding a stand-in
// for the running program, which an install replaces.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "release_server.h"
#include "support/read_file.h"
#include "update/updater.h"

namespace quillmere::update {

inline constexpr const char* running_version_bytes =
    "\x7F"
    "ELF the running version";

class UpdaterFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server().port(), 0) << "the release server did not start";
    folder = std::filesystem::temp_directory_path() /
             ("quillmere-updater-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    program = folder / "quillmere";
    put_back_running_version();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // The program file as it was before any install.
  void put_back_running_version() {
    std::filesystem::remove(folder / "quillmere.old");
    std::ofstream(program, std::ios::binary | std::ios::trunc) << running_version_bytes;
    std::filesystem::permissions(program, std::filesystem::perms(0755), std::filesystem::perm_options::replace);
  }

  // An updater for the program in this test's folder; `keys` are the ones it trusts (none: it checks
  // no signature, as a development build).
  std::unique_ptr<Updater> updater_for(const std::string& scenario, std::vector<UpdateKey> keys = {}) {
    endpoint = release_url(scenario);
    return std::make_unique<Updater>("1.7.1", examine_install_location(program), endpoint.c_str(), std::move(keys));
  }
  static UpdateStatus settle(Updater& u) {
    for (int i = 0; i < 600 && u.busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return u.snapshot();
  }

  std::filesystem::path folder, program;
  std::string endpoint;
};

}  // namespace quillmere::update
