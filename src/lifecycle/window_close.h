#pragma once
// Closing a window whose project has active sessions or runs, or whose page holds unsaved
// files: the close is held back and the window asked to confirm; once confirmed, the window's work is cancelled in the core, given at
// most 10 s to end, its still-running worktrees are recorded as cancelled, and the window goes.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lifecycle/lifecycle_state.h"
#include "shell/app_handle.h"

namespace korvane {

// The close-request branch of the window-event handler (main thread): answers whether the
// window may close now; when not, `app://close-requested` went to the window.
bool close_request_handler(AppHandle& app, const std::string& label);

// `app_close_confirm` for the window: starts the close sequence once per label.
void confirm_window_close(AppHandle& app, const std::string& label);

// One cancel line per distinct (kind, project, session id), in order of first appearance.
std::vector<std::string> window_cancel_lines(const std::vector<ActiveExecution>& executions);

// The close sequence; runs off the main thread.
void window_close_sequence(AppHandle& app, const std::string& label);

}  // namespace korvane
