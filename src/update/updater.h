// The self-updater: one worker thread runs one job at a time (a release check or a download with
// its verification) and publishes its progress into shared state that the interface and the
// command line poll.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "update/install.h"
#include "update/release.h"
#include "update/signature.h"

namespace quillmere {
class Config;
}

namespace quillmere::update {

enum class Phase : int {
  not_checked = 0,
  checking = 1,
  up_to_date = 2,
  available = 3,
  downloading = 4,
  verifying = 5,
  ready = 6,
  failed = 7,
};

struct UpdateStatus {
  Phase phase = Phase::not_checked;
  std::string current_version;
  std::string latest_version;
  std::string release_notes;
  std::string release_page;
  std::string download_name;
  std::uint64_t download_size = 0;
  std::string message;
  double progress = -1;
  bool manual = false;
  bool can_install_here = false;
  std::string install_problem;
  std::uint64_t change_count = 0;
  bool checks_signatures = false;  // the build carries keys: a release's checksums must be signed
};

struct Shared {
  std::mutex mutex;
  UpdateStatus status;  // everything the interface sees
  std::atomic<bool> cancel{false};
  std::atomic<bool> busy{false};
  InstallTarget target;
  Endpoint endpoint;
  std::vector<UpdateKey> keys;  // empty: signatures are not checked
  std::string download_url;
  std::string checksum_url;
  std::string signature_url;
  std::string published_sha256;
};

inline constexpr const char* not_ready_yet = "The update isn't ready yet.";
inline constexpr const char* checksum_mismatch =
    "The download didn't match the release's SHA-256 checksum, so it was thrown away. Nothing was changed. Try again later.";

class Updater {
 public:
  // Examines the running program's file, picks the endpoint (QUILLMERE_UPDATE_URL or GitHub) and
  // trusts the keys built into the program.
  explicit Updater(std::string current_version);
  // For tests: an explicit program file, endpoint override and trusted keys (none: no signature check).
  Updater(std::string current_version, InstallTarget target, const char* endpoint_override,
          std::vector<UpdateKey> keys = {});
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // At start-up: clears leftovers of earlier updates, then checks when "updates.check" is on.
  void start(Config& config);
  void check(bool manual);
  void download();
  bool busy() const { return shared_->busy.load(); }
  UpdateStatus snapshot() const;
  void request_cancel() { shared_->cancel = true; }
  // Swaps the verified download in; false with `error` when it can't (nothing is changed then).
  bool install(std::string& error);
  bool installed() const { return installed_; }
  // At exit: starts the new version when this run installed it; only the first call starts it.
  void relaunch_if_installed();

 private:
  template <class Job>
  void start_job(Job job);

  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  bool installed_ = false;
  bool relaunched_ = false;
};

// Jobs, run on the worker thread (exposed for tests that run them directly).
void run_check(Shared& shared);
void run_download(Shared& shared);
// The check's verdict on a release read from the server: newer or not, the download, and the reasons
// it can't be installed automatically.
void apply_release(Shared& shared, const Release& release);

}  // namespace quillmere::update
