// The updater in the interface: the Updates page of the settings menu, the launcher's one-line
// notice with its popup, and the notification when an automatic check finds a release. All three
// are drawn each frame from the updater's snapshot; every button starts a job or changes a setting.
#pragma once

#include <functional>
#include <string>

namespace quillmere {
class Config;
}

namespace quillmere::update {

class Updater;
struct UpdateStatus;

// What `App` does to finish an install: save the game and quit, after which the new version starts.
void set_exit_hook(std::function<void()> hook);
// "Restart and update": installs the verified download and then runs the exit hook; when the
// install fails, the panel shows why until the next button press. Returns whether it installed.
bool restart_and_update(Updater& updater);
// The install error the panel shows (empty when none).
const std::string& last_install_error();

void updates_tab(Updater& updater, Config& config);
void update_panel(Updater& updater, Config& config, bool in_popup);
void launcher_update_notice(Updater& updater, Config& config);
// Once per frame: announces a release found by an automatic check, once per version and run.
void update_toast(const Updater& updater, const Config& config);
void release_notes(const std::string& notes, float height);

// Whether the launcher shows its notice for this status and "updates.skip" value.
bool launcher_notice_wanted(const UpdateStatus& status, const std::string& skipped);
// The release an automatic check found and this run has not announced yet (empty: none). A skipped
// version counts as announced but raises no notification.
std::string version_to_announce(const UpdateStatus& status, const std::string& last_announced);

}  // namespace quillmere::update
