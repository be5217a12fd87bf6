/*
 * Turns one line of core output into state changes and a page event. handle_core_line parses the
 * line into a CoreMessage, lets the trackers take what they need from it by message type, then
 * hands the line's text to route, which picks the windows. A refused line skips the trackers and
 * reaches the windows as a transport error built by refuse_core_line.
 */
#include "sidecar/core_events.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "attachments/attachment_cleanup.h"
#include "lifecycle/lifecycle_state.h"
#include "lifecycle/window_routing.h"
#include "sidecar/core_line.h"
#include "sidecar/core_requests.h"
#include "sidecar/refused_line_log.h"
#include "sidecar/run_lock_events.h"
#include "sidecar/sidecar_state.h"
#include "trello/automation_feed.h"
#include "worktree/worktree_tracking.h"

namespace korvane {

namespace {

std::string text_or(const std::optional<std::string_view>& text, std::string_view fallback) {
  return std::string(text.value_or(fallback));
}

// The interface's id wins whenever it is present, even when empty; the assistant's id serves only
// when `sessionId` is absent. session.started and session.result must therefore yield the same
// key, or the entry put is not the one removed.
std::string session_key(const CoreMessage& message) {
  return text_or(message.session_id ? message.session_id : message.assistant_session_id, "");
}

// Runs are kept under their project and sessions under session_key, so run.finished removes by
// project alone and its run id plays no part. A missing field becomes an empty text, or `sessão`
// for the command, rather than dropping the entry.
void track_active_executions(LifecycleState& lifecycle, std::string_view type, const CoreMessage& message) {
  if (type != "run.started" && type != "run.finished" && type != "session.started" && type != "session.result") return;
  const std::string project = text_or(message.project, "");
  if (type == "run.started") {
    const std::string run = text_or(message.run, "");
    lifecycle.put_run(project, ActiveExecution{"vizorurur.ir (run " + run + ") em " + project, project, std::nullopt, "run"});
  } else if (type == "run.finished") {
    lifecycle.remove_run(project);
  } else if (type == "session.started") {
    const std::string command = text_or(message.command, "sessão");
    std::optional<std::string> session_id;
    if (message.session_id) session_id.emplace(*message.session_id);
    lifecycle.put_session(session_key(message), ActiveExecution{"/" + command + " em " + project, project, session_id, "sessão"});
  } else if (type == "session.result") {
    lifecycle.remove_session(session_key(message));
  }
}

// The kind is the command's position in the table, so `init` gives 0 and `chat` gives 3;
// reordering the table changes the numbers that reach the feed. Other commands, and a missing one,
// give nothing.
std::optional<std::uint8_t> command_kind(const std::optional<std::string_view>& command) {
  if (!command) return std::nullopt;
  static const char* kinds[] = {"init", "planning", "ai-context", "chat"};
  for (std::uint8_t i = 0; i < 4; ++i)
    if (*command == kinds[i]) return i;
  return std::nullopt;
}

void feed_automation(AutomationFeed& feed, std::string_view type, const CoreMessage& message) {
  if (type != "run.started" && type != "run.finished" && type != "session.turn" && type != "session.started" &&
      type != "session.result")
    return;
  std::optional<AutomationEvent> event;
  const std::string session_id = text_or(message.session_id, "");
  {
    // The lock covers only the marks and ends with this block, so feed.send below runs without it.
    auto marks = feed.lock_marks();
    if (type == "run.started") {
      event = AutomationEvent{"", kCommandRun, kMomentStarted};
    } else if (type == "run.finished") {
      const bool finished = message.status == "finished";
      event = AutomationEvent{"", kCommandRun, finished ? kMomentSucceeded : kMomentFailed};
    } else if (type == "session.turn") {
      auto found = marks->find(session_id);
      if (!session_id.empty() && found != marks->end()) found->second.busy = 0;
    } else if (type == "session.started") {
      // A command without a kind leaves no mark, so the session's later session.result has nothing
      // to find and sends no event.
      if (auto kind = command_kind(message.command)) {
        if (!session_id.empty()) (*marks)[session_id] = SessionMark{1, 0, *kind};
        event = AutomationEvent{"", *kind, kMomentStarted};
      }
    } else if (type == "session.result" && !session_id.empty()) {
      auto found = marks->find(session_id);
      if (found != marks->end()) {
        // Copied first, because erase invalidates the iterator the mark is read through.
        const SessionMark mark = found->second;
        marks->erase(found);
        // A requested cancel counts as failed even when the result itself reports no error.
        event = AutomationEvent{"", mark.kind, mark.cancel_requested || message.is_error ? kMomentFailed : kMomentSucceeded};
      }
    }
  }
  // Without a project the event is dropped, though the marks above have already changed.
  if (event && message.project && !message.project->empty()) {
    event->project = *message.project;
    feed.send(std::move(*event));
  }
}

// A finished session's attachments go on a thread of their own.
void remove_finished_attachments(AppHandle& app, const CoreMessage& message) {
  auto attachments = app.state<AttachmentsState>();
  const std::string session_id = text_or(message.session_id, "");
  if (attachments && !session_id.empty()) remove_session_attachments(attachments, session_id);
}

// What the page must hear without waiting for its next frame: a question or a permission the
// user answers, and the end of a run or a session. Everything else may wait a frame to go with
// the lines around it.
bool needed_at_once(const CoreMessage& message) {
  static constexpr std::string_view kAtOnce[] = {"ask.user",      "permission.request", "run.finished", "run.blocked",
                                                 "session.result", "session.blocked",   "session.waiting"};
  return message.type && std::find(std::begin(kAtOnce), std::end(kAtOnce), *message.type) != std::end(kAtOnce);
}

void emit_core_text(AppHandle& app, const CoreMessage& message, const EventTarget& target, const std::string& text) {
  if (needed_at_once(message)) app.shell().emit(target, "core://event", text);
  else app.shell().emit_paced(target, "core://event", text);
}

// A message with no project, or one whose project has an Unknown route, goes to every window; a
// Window route goes to that window alone. Any other kind sends nothing.
void route(AppHandle& app, const CoreMessage& message, const std::string& text) {
  if (!message.project) {
    emit_core_text(app, message, EventTarget::all(), text);
    return;
  }
  WindowRoute target = window_for_project(app, std::string(*message.project));
  if (target.kind == WindowRoute::Kind::Unknown) emit_core_text(app, message, EventTarget::all(), text);
  else if (target.kind == WindowRoute::Kind::Window) emit_core_text(app, message, EventTarget::window(target.label), text);
}

}  // namespace

void emit_core_event_all(AppHandle& app, const nlohmann::json& message) { app.emit_all("core://event", message); }

void emit_core_event_to(AppHandle& app, const std::string& label, const nlohmann::json& message) {
  app.emit_to(label, "core://event", message);
}

void emit_transport_error(AppHandle& app, const std::string& message) {
  emit_core_event_all(app, nlohmann::json{{"type", "error"}, {"context", "transport"}, {"message", message}});
}

void refuse_core_line(AppHandle& app, std::string_view reason, std::optional<std::size_t> length) {
  if (auto refused = app.state<RefusedLineLog>()) refused->record(reason, length);
  emit_transport_error(app, "linha inválida do sidecar: " + std::string(reason));
}

void handle_core_line(AppHandle& app, std::string line) {
  // The message's texts point into this thread's reader, not into `line`, so rewriting `line`
  // below leaves them valid. They last until this thread reads another line.
  auto message = read_core_line(line);
  if (!message) {
    refuse_core_line(app, message.error(), line.size());
    return;
  }
  make_page_safe(line);
  // Escaping lengthens the line: each U+2028 or U+2029 grows from 3 bytes to 6. A line of
  // 16,777,214 bytes holding one of them becomes 16,777,217, one over the cap of 16,777,216.
  if (line.size() > kMaxCoreLineBytes) {
    refuse_core_line(app, "maior que 16 MiB como a página a recebe", line.size());
    return;
  }
  // A message without a text `type` skips the books but is still routed.
  if (const auto type = message->type) {
    if (auto lifecycle = app.state<LifecycleState>()) track_active_executions(*lifecycle, *type, *message);
    track_worktree_event(app, *message);
    if (auto feed = app.state<AutomationFeed>()) feed_automation(*feed, *type, *message);
    if (auto sidecar = app.state<SidecarState>()) settle_session_start(app, sidecar, *message);
    if (*type == "session.result") remove_finished_attachments(app, *message);
    if (auto sidecar = app.state<SidecarState>()) track_run_lock_event(*sidecar, *message);
  }
  // Sent last, so a window that reacts to the event meets books that already include it.
  route(app, *message, line);
}

}  // namespace korvane
