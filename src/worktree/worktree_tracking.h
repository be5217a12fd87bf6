#pragma once
// Worktree rows follow the core's reports about the runs and sessions that work in them.

#include <string>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"

namespace korvane {

// Applies one core message to the worktree row whose path is the message's project, when
// there is one; store errors are printed and the message goes on.
void track_worktree_event(AppHandle& app, const std::string& type, const nlohmann::json& message);

}  // namespace korvane
