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

bool has_mark(AutomationFeed& feed, const std::string& session_id) {
  auto marks = feed.lock_marks();
  return marks->count(session_id) > 0;
}

// A cancel for a session whose start has not come back from the core is kept until it does:
// its mark does not exist yet, so the cancel could not count when the session ends. A session
// with a mark is past its start (the mark is made before the start is settled).
bool keep_cancel_until_started(SidecarState& sidecar, AutomationFeed* feed, const json& payload, const std::string& line) {
  const std::string session_id = text_of(payload, "sessionId");
  if (session_id.empty() || (feed && has_mark(*feed, session_id))) return false;
  return sidecar.starting.hold_cancel(session_id, sidecar.restarts.load(), line);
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
  auto feed = app.state<AutomationFeed>();
  if (type == "session.cancel" && keep_cancel_until_started(sidecar, feed.get(), payload, line)) return std::nullopt;
  if (feed) update_session_marks(*feed, type, payload);
  if (type == "run.start" && payload.contains("project") && payload["project"].is_string())
    return start_run(app, sidecar, label, payload, payload["project"].get<std::string>(), std::move(line));
  const std::string session_id = text_of(payload, "sessionId");
  if (type != "session.start" || session_id.empty()) return write_core_line(sidecar, std::move(line));
  sidecar.starting.note_start(session_id, sidecar.restarts.load());
  auto error = write_core_line(sidecar, std::move(line));
  if (error) sidecar.starting.finish(session_id);
  return error;
}

void settle_session_start(AppHandle& app, const std::shared_ptr<SidecarState>& sidecar, const CoreMessage& message) {
  if (!message.type || !message.session_id || message.session_id->empty()) return;
  const std::string_view type = *message.type;
  const bool started = type == "session.started";
  const bool refused = type == "session.blocked" || type == "session.result" || (type == "error" && message.context == "session");
  if (!started && !refused) return;
  const std::string session_id(*message.session_id);
  auto held = sidecar->starting.finish(session_id);
  if (!held || !started) return;
  if (auto feed = app.state<AutomationFeed>()) {
    auto marks = feed->lock_marks();
    if (auto found = marks->find(session_id); found != marks->end()) found->second.cancel_requested = 1;
  }
  // The line goes behind the requests already queued, never from the thread reading the core.
  sidecar->requests.push(app.runtime(), [sidecar, line = std::move(*held)]() mutable {
    if (auto error = write_core_line(*sidecar, std::move(line)))
      std::fprintf(stderr, "[korvane] cancelamento de sessão não enviado: %s\n", error->c_str());
  });
}

}  // namespace korvane
