#pragma once
// The program's last step, on the main thread: the update check stops, the core is told to cancel everything and is
// ended, the held run locks are released, `gui.pid` goes when it still names this process, and
// every terminal is killed. Each step acts only on what exists; nothing here fails.

#include "shell/app_handle.h"

namespace korvane {

void exit_cleanup(AppHandle& app);

}  // namespace korvane
