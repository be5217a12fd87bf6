#include "sidecar/core_events.h"

#include <optional>

#include "attachments/attachment_cleanup.h"
#include "lifecycle/lifecycle_state.h"
#include "lifecycle/window_routing.h"
#include "sidecar/run_lock_events.h"
#include "sidecar/sidecar_state.h"
#include "trello/automation_feed.h"
#include "worktree/worktree_tracking.h"

namespace korvane {

namespace {

using nlohmann::json;

std::optional<std::string> text_field(const json& message, const char* key) {
  if (!message.is_object()) return std::nullopt;
  auto found = message.find(key);
  if (found == message.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::string session_key(const json& message) {
  if (auto id = text_field(message, "sessionId")) return *id;
  return text_field(message, "session_id").value_or("");
}

void track_active_executions(LifecycleState& lifecycle, const std::string& type, const json& message) {
  const std::string project = text_field(message, "project").value_or("");
  if (type == "run.started") {
    const std::string run = text_field(message, "run").value_or("");
    lifecycle.put_run(project, ActiveExecution{"vizorurur.ir (run " + run + ") em " + project, project, std::nullopt, "run"});
  } else if (type == "run.finished") {
    lifecycle.remove_run(project);
  } else if (type == "session.started") {
    const std::string command = text_field(message, "command").value_or("sessão");
    lifecycle.put_session(session_key(message),
                          ActiveExecution{"/" + command + " em " + project, project, text_field(message, "sessionId"), "sessão"});
  } else if (type == "session.result") {
    lifecycle.remove_session(session_key(message));
  }
}

std::optional<std::uint8_t> command_kind(const std::optional<std::string>& command) {
  if (!command) return std::nullopt;
  static const char* kinds[] = {"init", "planning", "ai-context", "chat"};
  for (std::uint8_t i = 0; i < 4; ++i)
    if (*command == kinds[i]) return i;
  return std::nullopt;
}

void feed_automation(AutomationFeed& feed, const std::string& type, const json& message) {
  std::optional<AutomationEvent> event;
  const std::string session_id = text_field(message, "sessionId").value_or("");
  const bool is_error = message.is_object() && message.value("is_error", json()).is_boolean() && message["is_error"].get<bool>();
  {
    auto marks = feed.lock_marks();
    if (type == "run.started") {
      event = AutomationEvent{"", kCommandRun, kMomentStarted};
    } else if (type == "run.finished") {
      const bool finished = text_field(message, "status").value_or("") == "finished";
      event = AutomationEvent{"", kCommandRun, finished ? kMomentSucceeded : kMomentFailed};
    } else if (type == "session.turn") {
      auto found = marks->find(session_id);
      if (!session_id.empty() && found != marks->end()) found->second.busy = 0;
    } else if (type == "session.started") {
      if (auto kind = command_kind(text_field(message, "command"))) {
        if (!session_id.empty()) (*marks)[session_id] = SessionMark{1, 0, *kind};
        event = AutomationEvent{"", *kind, kMomentStarted};
      }
    } else if (type == "session.result" && !session_id.empty()) {
      auto found = marks->find(session_id);
      if (found != marks->end()) {
        const SessionMark mark = found->second;
        marks->erase(found);
        event = AutomationEvent{"", mark.kind, mark.cancel_requested || is_error ? kMomentFailed : kMomentSucceeded};
      }
    }
  }
  auto project = text_field(message, "project");
  if (event && project && !project->empty()) {
    event->project = *project;
    feed.send(std::move(*event));
  }
}

// A finished session's attachments go on a thread of their own.
void remove_finished_attachments(AppHandle& app, const json& message) {
  auto attachments = app.state<AttachmentsState>();
  const std::string session_id = text_field(message, "sessionId").value_or("");
  if (attachments && !session_id.empty()) remove_session_attachments(attachments, session_id);
}

void route(AppHandle& app, const json& message) {
  auto project = text_field(message, "project");
  if (!project) {
    emit_core_event_all(app, message);
    return;
  }
  WindowRoute target = window_for_project(app, *project);
  if (target.kind == WindowRoute::Kind::Unknown) emit_core_event_all(app, message);
  else if (target.kind == WindowRoute::Kind::Window) emit_core_event_to(app, target.label, message);
}

}  // namespace

void emit_core_event_all(AppHandle& app, const json& message) { app.emit_all("core://event", message); }

void emit_core_event_to(AppHandle& app, const std::string& label, const json& message) {
  app.emit_to(label, "core://event", message);
}

void emit_transport_error(AppHandle& app, const std::string& message) {
  emit_core_event_all(app, json{{"type", "error"}, {"context", "transport"}, {"message", message}});
}

void handle_core_line(AppHandle& app, const std::string& line) {
  json message;
  try {
    message = json::parse(line);
  } catch (const json::exception& error) {  // a syntax error, or a number beyond a double's range
    emit_transport_error(app, std::string("linha inválida do sidecar: ") + error.what());
    return;
  }
  const auto type = text_field(message, "type");
  if (type) {
    if (auto lifecycle = app.state<LifecycleState>()) track_active_executions(*lifecycle, *type, message);
    track_worktree_event(app, *type, message);
    if (auto feed = app.state<AutomationFeed>()) feed_automation(*feed, *type, message);
    if (*type == "session.result") remove_finished_attachments(app, message);
    if (auto sidecar = app.state<SidecarState>()) track_run_lock_event(*sidecar, *type, message);
  }
  route(app, message);
}

}  // namespace korvane
