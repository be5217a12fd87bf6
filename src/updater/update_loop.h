#pragma once
// The background check: after a first wait, checks and tells every window when an update is
// available, then again after each period, until the updater stops. Meanwhile it looks at the
// installation folder's version every `installation_poll` and tells every window when it changed
// (`update://installation`, {version}), so that each window checks its offer again.

#include <memory>

#include "shell/app_handle.h"
#include "updater/updater_state.h"

namespace korvane {

// Starts `update_check_loop` on the asynchronous runtime. Its waits end at once when the
// updater stops, so it never delays the exit.
void start_update_check_loop(AppHandle& app, std::shared_ptr<Updater> updater, std::shared_ptr<PendingUpdate> pending);

}  // namespace korvane
