#include "sidecar/core_requests.h"

#include <cstdio>

#include "sidecar/core_events.h"
#include "sidecar/core_process.h"
#include "sidecar/sidecar_state.h"
#include "trello/automation_feed.h"
#include "worktree/worktree_executions.h"

namespace korvane {

namespace {

using nlohmann::json;

std::string text_of(const json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

void update_session_marks(AutomationFeed& feed, const std::string& type, const json& payload) {
  const std::string session_id = text_of(payload, "sessionId");
  auto marks = feed.lock_marks();
  if (type == "core.cancelAll") {
    for (auto& [id, mark] : *marks) mark.cancel_requested = 1;
    return;
  }
  if (session_id.empty()) return;
  auto found = marks->find(session_id);
  if (found == marks->end()) return;
  if (type == "session.send") found->second.busy = 1;
  else if (type == "session.cancel") found->second.cancel_requested = 1;
  else if (type == "session.end" && found->second.busy) found->second.cancel_requested = 1;
}

// Takes the run lock and writes the run.start line; refuses it with run.blocked when another
// live program holds the lock, or with the error when the lock cannot be taken.
std::optional<std::string> start_run(AppHandle& app, SidecarState& sidecar, const std::string& label,
                                     const json& payload, const std::string& project, std::string line) {
  RunLockOutcome outcome = acquire_run_lock(sidecar.held_locks_mutex, sidecar.held_locks, sidecar.data_dir, project);
  if (auto* blocked = std::get_if<RunLockBlocked>(&outcome)) {
    emit_core_event_to(app, label, run_blocked_event(payload, blocked->owner.run_id));
    return std::nullopt;
  }
  // A run the lock could not guard is refused rather than run beside another one.
  if (auto* failed = std::get_if<RunLockFailed>(&outcome)) {
    std::fprintf(stderr, "[korvane] trava de run indisponível: %s\n", failed->error.c_str());
    return "trava de run indisponível: " + failed->error;
  }
  auto error = write_core_line(sidecar, std::move(line));
  if (error) release_run_lock_of(sidecar.held_locks_mutex, sidecar.held_locks, project);
  return error;
}

}  // namespace

void note_cancel_request(WorktreeExecutions& executions, const json& payload) {
  const std::string type = text_of(payload, "type");
  if (type == "session.cancel") {
    const std::string project = text_of(payload, "project");
    if (!project.empty()) executions.request_cancel(project);
  } else if (type == "core.cancelAll") {
    for (const auto& path : executions.running_worktrees_snapshot()) executions.request_cancel(path);
  }
}

json run_blocked_event(const json& payload, const std::string& owner_run_id) {
  return json{{"type", "run.blocked"}, {"project", payload.value("project", json())}, {"reason", run_lock_reason(owner_run_id)}};
}

std::optional<std::string> core_payload_error(const json& payload) {
  if (!payload.is_object() || !payload.contains("type") || !payload["type"].is_string())
    return std::string("payload precisa ser um objeto com campo `type`");
  return std::nullopt;
}

std::optional<std::string> forward_core_request(AppHandle& app, SidecarState& sidecar, const std::string& label,
                                                const json& payload) {
  std::string line = json_text(payload);
  const std::string type = payload["type"].get<std::string>();
  if (auto executions = app.state<WorktreeExecutions>()) note_cancel_request(*executions, payload);
  if (auto feed = app.state<AutomationFeed>()) update_session_marks(*feed, type, payload);
  if (type == "run.start" && payload.contains("project") && payload["project"].is_string())
    return start_run(app, sidecar, label, payload, payload["project"].get<std::string>(), std::move(line));
  return write_core_line(sidecar, std::move(line));
}

}  // namespace korvane
