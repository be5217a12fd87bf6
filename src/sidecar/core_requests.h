#pragma once
// What the interface asks of the core: the payload is checked, the backend notes cancels and
// session activity, a run start takes the project's run lock, and the line goes to the core.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"

namespace korvane {

class WorktreeExecutions;

// The body of `core_request` for the window `label`: none on success, else the error text.
std::optional<std::string> core_request(AppHandle& app, const std::string& label, const nlohmann::json& payload);

// Notes cancels that concern worktrees: a session.cancel's project, or every running worktree
// for core.cancelAll.
void note_cancel_request(WorktreeExecutions& executions, const nlohmann::json& payload);

// The made-up event that answers a run.start refused by the run lock.
nlohmann::json run_blocked_event(const nlohmann::json& payload, const std::string& owner_run_id);

}  // namespace korvane
