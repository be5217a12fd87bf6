#pragma once
// The core link's part of the program's set-up and exit, for the application assembly.

#include <optional>
#include <string>

#include "shell/app_handle.h"

namespace korvane {

// Registers the core link's state objects (SidecarState, LifecycleState, AutomationFeed,
// WorktreeExecutions, RefusedLineLog), starts the core and the thread `korvane-run-cancel-watch`, and makes
// window close requests wait for the window's work (the handler answers true to keep a window
// open). Answers the error text that ends the set-up: the harness root, or the core's start.
std::optional<std::string> set_up_core_link(AppHandle& app, const std::string& data_dir);

// The exit step: the core gets core.cancelAll and is killed with its group, the held run locks
// are released, and the watcher stops.
void shut_down_core_link(AppHandle& app);

// The window-event handler's close branch: true keeps the window open.
bool keep_window_open(AppHandle& app, const std::string& label);

}  // namespace korvane
