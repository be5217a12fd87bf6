#pragma once
// The updater's part of set-up: its states, and the background check started after the core.

#include "shell/app_handle.h"
#include "updater/updater_state.h"

namespace korvane {

// The updater of the desktop program: the configured endpoint (or the server base in
// KORVANE_UPDATE_BASE), the configured key, the running program's folder as the installation,
// and a restart into the `korvane` there.
UpdaterConfig desktop_updater_config(AppHandle& app);

// Registers an empty `PendingUpdate`, the restart request and, unless one is registered
// already (the test host brings its own), the desktop program's `Updater`. Never fails.
void register_update_states(AppHandle& app);

// Starts `update_check_loop`.
void start_updates(AppHandle& app);

}  // namespace korvane
