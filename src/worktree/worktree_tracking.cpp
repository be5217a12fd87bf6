/*
 * Moves a worktree's row and its running registration along as the core reports on runs and
 * sessions. track_worktree_event filters the message and finds the row by path, then apply
 * registers the path on a start, closes the row on an end, and may release the path on a block.
 */
#include "worktree/worktree_tracking.h"

#include <algorithm>
#include <cstdio>

#include "store/clock.h"
#include "store/store.h"
#include "worktree/worktree_executions.h"
#include "worktree/worktree_records.h"

namespace korvane {

namespace {

std::optional<std::string> text_of(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

std::string run_outcome(const std::optional<std::string_view>& status) {
  if (status == "finished") return "ok";
  if (status == "cancelado") return "cancelada";
  return "falha";
}

Result<> apply(Store& store, WorktreeExecutions& executions, const WorktreeRow& row, std::string_view type, const CoreMessage& message) {
  const auto now = static_cast<std::int64_t>(now_unix_secs());
  if (type == "run.started") {
    // Registered before the store write, so a scan that takes its snapshot in between does not see
    // the worktree as idle.
    executions.register_running_worktree(row.path);
    return worktree_set_execution(store, row.id, text_of(message.run).value_or(""), std::nullopt);
  }
  if (type == "session.started") {
    executions.register_running_worktree(row.path);
    return worktree_set_execution(store, row.id, text_of(message.assistant_session_id).value_or(""), text_of(message.command));
  }
  if (type == "run.finished") {
    auto finished = worktree_finish(store, executions, row, run_outcome(message.status), now);
    if (!finished) return finished.failure();
    return {};
  }
  if (type == "session.result") {
    // The cancel request is read before worktree_finish forgets the path's executions, and it
    // outranks is_error.
    std::string outcome = executions.worktree_cancel_requested(row.path) ? "cancelada" : (message.is_error ? "falha" : "ok");
    auto finished = worktree_finish(store, executions, row, outcome, now);
    if (!finished) return finished.failure();
    return {};
  }
  // A row that already has an execution id keeps its registration when a block is reported.
  if ((type == "run.blocked" || type == "session.blocked") && !row.execution_id) executions.forget_project_executions(row.path);
  return {};
}

}  // namespace

void track_worktree_event(AppHandle& app, const CoreMessage& message) {
  // Must match the types handled in apply: one missing here is dropped before the lookup.
  static const std::string_view tracked[] = {"run.started", "run.blocked", "run.finished", "session.started", "session.blocked", "session.result"};
  if (!message.type || std::find(std::begin(tracked), std::end(tracked), *message.type) == std::end(tracked)) return;
  auto project = text_of(message.project);
  if (!project || project->empty()) return;
  auto store = app.state<Store>();
  auto executions = app.state<WorktreeExecutions>();
  if (!store || !executions) return;
  auto row = worktree_find_by_path(*store, *project);
  // No row is a success: the message concerns a folder that is not a recorded worktree.
  Result<> done = row ? (*row ? apply(*store, *executions, **row, *message.type, message) : Result<>()) : Result<>(row.failure());
  if (!done) std::fprintf(stderr, "[worktree] evento não registrado: %s\n", done.error().c_str());
}

}  // namespace korvane
