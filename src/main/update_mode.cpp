/*
 * Checks for a newer release and, in "install" mode, downloads and installs it, reporting to the
 * terminal. The updater works in the background, so each stage starts it, waits until it is idle
 * and then judges a fresh snapshot. The order is fixed: the check decides whether a download makes
 * sense, and only a download that ends in the ready phase is installed.
 */
#include "main/update_mode.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "build_version.h"
#include "platform/report_error.h"
#include "update/updater.h"

namespace quillmere {

namespace {

// This works only if busy() is already true when check() or download() returns; otherwise the wait
// would end before the work began.
void wait_until_idle(const update::Updater& updater) {
  while (updater.busy()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

int run_update_mode(const std::string& mode) {
  update::Updater updater(build::version);
  std::printf("Quillmere %s\n", build::version);
  std::fflush(stdout);
  updater.check(true);
  wait_until_idle(updater);
  const update::UpdateStatus status = updater.snapshot();
  if (status.phase == update::Phase::failed) {
    std::fprintf(stderr, "quillmere: %s\n", status.message.c_str());
    return 1;
  }
  if (status.phase == update::Phase::up_to_date) {
    // Without a known release number the updater's message is printed in its place.
    if (status.latest_version.empty()) std::printf("%s\n", status.message.c_str());
    else std::printf("Up to date (latest release: %s).\n", status.latest_version.c_str());
    return 0;
  }
  std::printf("Update available: %s (%s)\n%s\n", status.latest_version.c_str(),
              status.download_name.empty() ? "no download for this computer" : status.download_name.c_str(),
              status.release_page.c_str());
  if (!status.message.empty()) std::printf("%s\n", status.message.c_str());
  if (!status.can_install_here) std::printf("%s\n", status.install_problem.c_str());
  std::fflush(stdout);
  // Any mode but "install" stops here with 0, even when the update found cannot be installed on
  // this computer.
  if (mode != "install") return 0;
  // A message left by the check also rules out installing. The reason has been printed above, so
  // only the exit status is left to give.
  if (!status.can_install_here || !status.message.empty()) return 1;

  updater.download();
  wait_until_idle(updater);
  const update::UpdateStatus downloaded = updater.snapshot();
  if (downloaded.phase != update::Phase::ready) {
    report_error(downloaded.message, false);
    return 1;
  }
  std::string error;
  if (!updater.install(error)) {
    report_error(error, false);
    return 1;
  }
  std::printf("Installed Quillmere %s. Open Quillmere again to use it.\n", downloaded.latest_version.c_str());
  return 0;
}

}  // namespace quillmere
