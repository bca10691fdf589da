/*
 * Checks for a newer release, downloads and verifies it, installs it and restarts into it. Each
 * network job runs on a worker thread and talks to the owner only through the mutex-guarded shared
 * state: a check fills in the URLs and the verdict, a download reads them back and ends in ready
 * or failed, and the owner polls copies of the status. Installing needs the ready phase and an
 * idle worker, and relaunching needs a successful install. The worker holds its own reference to
 * the state, so it can outlive the updater.
 */
#include "update/updater.h"

#include <cstdlib>
#include <filesystem>

#include "base/sha256.h"
#include "net/http.h"
#include "storage/config.h"
#include "storage/settings_registry.h"
#include "update/version.h"

namespace quillmere::update {

namespace {

// Real replies are a few kilobytes (the release) and a few lines (the checksums).
constexpr std::uint64_t release_reply_limit = std::uint64_t(1) << 20;
// Caps on what a server may send: 64 << 10 is 65536 bytes here, and 4 << 10 is 4096 for the
// signature.
constexpr std::uint64_t checksum_file_limit = std::uint64_t(64) << 10;
constexpr std::uint64_t signature_file_limit = std::uint64_t(4) << 10;  // one line of about a hundred bytes

// Every change under the lock counts, so a poller can tell that something moved.
void changed(Shared& s) { ++s.status.change_count; }

// Takes the mutex itself, which is not recursive, so a caller must not hold it. Progress goes back
// to -1, the value used when there is no fraction to show.
void fail(Shared& s, std::string message) {
  std::lock_guard lock(s.mutex);
  s.status.phase = Phase::failed;
  s.status.message = std::move(message);
  s.status.progress = -1;
  changed(s);
}

// Reads the status, so both jobs call it with the mutex held. The result points at the shared
// cancel flag and must not outlive the state.
http::DownloadOptions options_for(Shared& s) {
  http::DownloadOptions o;
  o.user_agent = "Quillmere/" + s.status.current_version + " (updater)";
  o.allow_http = !s.endpoint.official;  // plain http is then fetched from the loopback host only
  o.cancel = &s.cancel;
  return o;
}

// A string shorter than the prefix compares unequal, so it needs no length check.
bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

void run_check(Shared& s) {
  http::DownloadOptions options;
  {
    std::lock_guard lock(s.mutex);
    s.status.phase = Phase::checking;
    s.status.message.clear();
    changed(s);
    options = options_for(s);
  }
  options.accept = "application/vnd.github+json";
  options.timeouts = http::reply_timeouts;
  options.max_bytes = release_reply_limit;
  std::int32_t status = 0;
  // Stays 0 when no HTTP answer arrives, and the last branch below then shows the transport error.
  options.status_out = &status;
  std::string reply, error;
  if (!http::fetch_text(s.endpoint.api_url, reply, options, &error)) {
    std::lock_guard lock(s.mutex);
    // A missing release is a normal answer, not a failure, so the phase becomes up to date and any
    // version found earlier is cleared.
    if (status == 404) {
      s.status.phase = Phase::up_to_date;
      s.status.latest_version.clear();
      s.status.message = no_releases_yet;
    } else if (status == 403 || status == 429) {
      s.status.phase = Phase::failed;
      s.status.message =
          "Couldn't check for updates right now (GitHub is limiting requests). Quillmere will try again the next "
          "time it opens.";
    } else if (status >= 500) {
      s.status.phase = Phase::failed;
      s.status.message = "Couldn't check for updates right now (GitHub had a problem). Try again later.";
    } else {
      s.status.phase = Phase::failed;
      s.status.message = error;
    }
    s.status.progress = -1;
    changed(s);
    return;
  }
  const ReleaseRead read = read_release(reply);
  if (!read.ok) return fail(s, read.error);
  apply_release(s, read.release);
}

// Parsing and the host checks come before the lock because fail() takes the same mutex. The
// current version is written only in the constructor, so reading it here without the lock is fine.
void apply_release(Shared& s, const Release& release) {
  const Version latest = parse_version(release.tag_name);
  const Version current = parse_version(s.status.current_version);
  if (!latest.valid || !current.valid)
    return fail(s, "Couldn't understand the version number \"" + release.tag_name + "\".");

  // Drafts and pre-releases are never offered, whatever their number. With 1.7.1 running, the tag
  // "v1.8" reads as 1.8.0 and counts as newer.
  const bool newer = !release.draft && !release.prerelease && compare_versions(latest, current) > 0;
  const ReleaseAsset* download = choose_download(release);
  const ReleaseAsset* sums = find_asset(release, checksum_file_name);
  const ReleaseAsset* signature = find_asset(release, signature_file_name);
  std::string unexpected;
  // Only the official endpoint ties files to the release's own download prefix; an override may
  // host them elsewhere. The signature's host matters only when there are keys to check it with.
  if (s.endpoint.official) {
    const std::string prefix = release_download_prefix();
    if (download && !starts_with(download->url, prefix)) unexpected = download->url;
    if (sums && !starts_with(sums->url, prefix)) unexpected = sums->url;
    if (signature && !s.keys.empty() && !starts_with(signature->url, prefix)) unexpected = signature->url;
  }

  std::lock_guard lock(s.mutex);
  s.download_url = download ? download->url : "";
  s.published_sha256 = download ? download->sha256 : "";
  s.checksum_url = sums ? sums->url : "";
  s.signature_url = signature ? signature->url : "";
  UpdateStatus& st = s.status;
  st.latest_version = version_text(latest);
  st.release_notes = release.body;
  st.release_page = release.html_url.empty() ? latest_release_page() : release.html_url;
  st.download_name = download ? download->name : "";
  st.download_size = download ? download->size : 0;
  st.progress = -1;
  st.message.clear();
  st.phase = newer ? Phase::available : Phase::up_to_date;
  // The first reason that applies is shown. Any message here also makes download() refuse to start
  // while the phase is available.
  if (newer) {
    if (!download) st.message = "This release has no download for your computer.";
    else if (!sums) st.message = "This release has no checksum file, so it can't be installed automatically.";
    else if (!unexpected.empty())
      st.message = "This release's download is hosted somewhere unexpected, so it won't be installed automatically.";
    else if (!signature && !s.keys.empty()) st.message = not_signed_by_us;
  }
  changed(s);
}

void run_download(Shared& s) {
  std::string name, url, sums_url, signature_url, published;
  std::uint64_t size = 0;
  InstallTarget target;
  std::vector<UpdateKey> keys;
  http::DownloadOptions options;
  {
    // Copies everything the job needs under one lock, so the transfers run without holding it and
    // snapshot() never waits for the network.
    std::lock_guard lock(s.mutex);
    name = s.status.download_name;
    url = s.download_url;
    sums_url = s.checksum_url;
    signature_url = s.signature_url;
    keys = s.keys;
    published = s.published_sha256;
    size = s.status.download_size;
    target = s.target;
    options = options_for(s);
    s.status.phase = Phase::downloading;
    s.status.progress = 0;
    s.status.message.clear();
    changed(s);
  }
  std::string listing, error;
  // A copy, so the short timeouts and small size limits for the text files don't reach the
  // program's download.
  http::DownloadOptions sums_options = options;
  sums_options.timeouts = http::reply_timeouts;
  sums_options.max_bytes = checksum_file_limit;
  if (!http::fetch_text(sums_url, listing, sums_options, &error))
    return fail(s, "Couldn't download the checksums: " + error);
  // No line of the checksum file counts before its signature does.
  if (!keys.empty()) {
    if (signature_url.empty()) return fail(s, not_signed_by_us);
    std::string signature;
    sums_options.max_bytes = signature_file_limit;
    if (!http::fetch_text(signature_url, signature, sums_options, &error))
      return fail(s, "Couldn't download the checksums: " + error);
    if (!signed_by_one_of(keys, listing, signature)) return fail(s, not_signed_by_us);
  }
  const std::string expected = checksum_for(listing, name);
  if (expected.empty())
    return fail(s, "The release's checksum file doesn't list " + name + ", so it won't be installed.");

  options.expected_size = size;
  // The release states the asset's size; more than that is not the asset.
  if (size != 0) options.max_bytes = size;
  // Called during the transfer and takes the mutex, so the download must run unlocked. 50 of 200
  // bytes gives 0.25; an unknown total gives -1.
  options.progress = [&s](std::uint64_t received, std::uint64_t total) {
    std::lock_guard lock(s.mutex);
    s.status.progress = total == 0 ? -1 : std::min(1.0, static_cast<double>(received) / static_cast<double>(total));
    changed(s);
  };
  if (!http::download_file(url, target.new_path, options, &error)) return fail(s, error);
  {
    std::lock_guard lock(s.mutex);
    s.status.phase = Phase::verifying;
    s.status.progress = -1;
    changed(s);
  }

  std::error_code ec;
  bool matches = true;
  // A size of 0 means the release stated none. If the size can't be read, the hash below decides.
  if (size != 0) {
    const std::uintmax_t on_disk = std::filesystem::file_size(target.new_path, ec);
    if (!ec && on_disk != size) matches = false;
  }
  const std::string actual = sha256_file_hex(target.new_path);
  // An empty hash means the file couldn't be read and counts as a mismatch. The digest from the
  // release reply is optional, but when present it must agree as well as the checksum file.
  if (actual.empty() || actual != expected || (!published.empty() && actual != published)) matches = false;
  if (!matches) {
    std::filesystem::remove(target.new_path, ec);
    return fail(s, checksum_mismatch);
  }
  if (!is_linux_program(target.new_path)) {
    std::filesystem::remove(target.new_path, ec);
    return fail(s, not_a_linux_program);
  }
  std::lock_guard lock(s.mutex);
  // Tested under the same lock that sets ready, so a cancel arriving later no longer undoes the
  // result.
  if (s.cancel) {
    // Cancelled while verifying: nothing half-done stays on disk or on the page.
    std::filesystem::remove(target.new_path, ec);
    s.status.phase = Phase::failed;
    s.status.message = "Cancelled.";
    s.status.progress = -1;
    changed(s);
    return;
  }
  s.status.phase = Phase::ready;
  s.status.progress = 1;
  changed(s);
}

Updater::Updater(std::string current_version)
    : Updater(std::move(current_version), examine_install_location(), std::getenv("QUILLMERE_UPDATE_URL"),
              built_in_update_keys()) {}

Updater::Updater(std::string current_version, InstallTarget target, const char* endpoint_override,
                 std::vector<UpdateKey> keys)
    : shared_(std::make_shared<Shared>()) {
  // No lock is needed, since no worker exists yet.
  Shared& s = *shared_;
  s.status.current_version = std::move(current_version);
  s.status.can_install_here = target.ok;
  s.status.install_problem = target.problem;
  s.status.checks_signatures = !keys.empty();
  s.target = std::move(target);
  s.endpoint = choose_endpoint(endpoint_override);
  s.keys = std::move(keys);
}

Updater::~Updater() {
  // The flag asks a running transfer to stop, and detaching keeps closing the program from waiting
  // for it.
  shared_->cancel = true;
  if (worker_.joinable()) worker_.detach();  // it finishes on its own, holding its share of the state
}

template <class Job>
void Updater::start_job(Job job) {
  // The exchange tests and claims the flag in one step. The old thread must be joined before
  // worker_ is reassigned, because assigning over a joinable thread ends the program. Cancel is
  // cleared last, so an earlier request can't stop the new job.
  if (shared_->busy.exchange(true)) return;  // one job at a time
  if (worker_.joinable()) worker_.join();    // finished, since busy was clear
  shared_->cancel = false;
  worker_ = std::thread([shared = shared_, job] {
    job(*shared);
    shared->busy = false;
  });
}

void Updater::start(Config& config) {
  {
    // Leftovers go before the check below can start a worker.
    std::lock_guard lock(shared_->mutex);
    cleanup_leftovers(shared_->target);
  }
  if (read_setting(config, settings::updates_check)) check(false);
}

void Updater::check(bool manual) {
  {
    std::lock_guard lock(shared_->mutex);
    // Another check would overwrite the ready phase and lose the verified download.
    if (shared_->status.phase == Phase::ready || installed_) return;
    shared_->status.manual = manual;
    changed(*shared_);
  }
  start_job(run_check);
}

void Updater::download() {
  {
    std::lock_guard lock(shared_->mutex);
    const UpdateStatus& st = shared_->status;
    // Failed is accepted too, so a broken download can be tried again with the stored URLs.
    const bool from_phase = st.phase == Phase::available || st.phase == Phase::failed;
    if (!from_phase || st.download_name.empty() || shared_->download_url.empty() || shared_->checksum_url.empty() ||
        !shared_->target.ok || (st.phase == Phase::available && !st.message.empty()))
      return;
  }
  start_job(run_download);
}

UpdateStatus Updater::snapshot() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->status;
}

bool Updater::install(std::string& error) {
  InstallTarget target;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->status.phase != Phase::ready) {
      error = not_ready_yet;
      return false;
    }
    target = shared_->target;
  }
  // The worker sets ready shortly before it clears busy, so the phase alone doesn't prove that the
  // job has ended.
  if (busy()) {
    error = not_ready_yet;
    return false;
  }
  // Works on a copied target without the lock, so polling goes on during the file work. installed_
  // is a plain bool, so install, check and relaunch belong on one thread.
  if (!install_files(target, error)) return false;
  installed_ = true;
  return true;
}

void Updater::relaunch_if_installed() {
  if (!installed_ || relaunched_) return;
  // Set before starting the program, so a second call does nothing even if the start fails.
  relaunched_ = true;
  std::lock_guard lock(shared_->mutex);
  start_program(shared_->target.program_path);
}

}  // namespace quillmere::update
