#pragma once
// What the interface asks of the core: the payload is checked, the backend notes cancels and
// session activity, a run start takes the project's run lock, and the line goes to the core.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"
#include "sidecar/core_message.h"

namespace korvane {

class SidecarState;
class WorktreeExecutions;

// The check of a `core_request` payload: none for an object with a text `type`, else the
// error text. Nothing else happens for a refused payload.
std::optional<std::string> core_payload_error(const nlohmann::json& payload);

// The rest of `core_request` for a checked payload from the window `label`: the cancel notes
// and session marks, the run lock for a run.start (which may wait, so this runs off the main
// thread), and the line written to the core. None on success, else the error text; a run
// start refused by the lock answers none and sends `run.blocked` to that window only.
std::optional<std::string> forward_core_request(AppHandle& app, SidecarState& sidecar, const std::string& label,
                                                const nlohmann::json& payload);

// Settles a session's start from a core message: at `session.started` a cancel kept for the
// session marks it cancelled and goes to the core; a start refused (`session.blocked`,
// `session.result`, a session `error`) drops the kept cancel, as nothing runs to be stopped.
void settle_session_start(AppHandle& app, const std::shared_ptr<SidecarState>& sidecar, const CoreMessage& message);

// Notes cancels that concern worktrees: a session.cancel's project, or every running worktree
// for core.cancelAll.
void note_cancel_request(WorktreeExecutions& executions, const nlohmann::json& payload);

// The made-up event that answers a run.start refused by the run lock.
nlohmann::json run_blocked_event(const nlohmann::json& payload, const std::string& owner_run_id);

}  // namespace korvane
