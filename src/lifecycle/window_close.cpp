/*
 * Holds back the close of a window with work or unsaved files and, once the user agrees, winds
 * that work down before destroying it. A held request is answered with an event to the window; the
 * confirmation marks the label in LifecycleState and starts the sequence in the background. The
 * sequence lists the work, cancels it in the core, waits, settles the worktrees and posts the
 * destruction to the main thread. The mark stays until that posted step, which keeps a second
 * sequence from starting.
 */
#include "lifecycle/window_close.h"

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>
#include <tuple>

#include "lifecycle/window_routing.h"
#include "sidecar/core_process.h"
#include "sidecar/core_requests.h"
#include "sidecar/sidecar_state.h"
#include "store/clock.h"
#include "store/store.h"
#include "util/path_components.h"
#include "worktree/worktree_executions.h"
#include "worktree/worktree_records.h"

namespace korvane {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWaitLimit = std::chrono::seconds(10);
constexpr auto kPollPeriod = std::chrono::milliseconds(100);

// Sends the cancel lines; answers false when a write failed (no wait follows then).
bool send_cancels(AppHandle& app, SidecarState& sidecar, const std::vector<ActiveExecution>& executions) {
  auto worktrees = app.state<WorktreeExecutions>();
  for (const auto& line : window_cancel_lines(executions)) {
    // Noted before the write, so the note is already there when the core can first react to the
    // line.
    if (worktrees) note_cancel_request(*worktrees, nlohmann::json::parse(line));
    if (auto error = write_core_line(sidecar, line)) {
      std::fprintf(stderr, "[lifecycle] cancelamento falhou: %s\n", error->c_str());
      return false;
    }
  }
  return true;
}

void wait_for_work_to_end(AppHandle& app, const LifecycleState& lifecycle, const std::string& label) {
  const auto start = Clock::now();
  for (;;) {
    // Asked afresh on each round: the list shrinks as work ends, and work that starts in this
    // window meanwhile is waited for too.
    if (window_active_executions(lifecycle, label, app).empty()) return;
    const auto elapsed = Clock::now() - start;
    if (elapsed >= kWaitLimit) {
      std::fprintf(stderr, "[lifecycle] processos da janela %s ainda ativos após %.3fs; fechando mesmo assim\n", label.c_str(),
                   std::chrono::duration<double>(elapsed).count());
      return;
    }
    // The last sleep is cut to the time left: at 9.95 s it lasts 50 ms, not 100.
    std::this_thread::sleep_for(std::min<Clock::duration>(kPollPeriod, kWaitLimit - elapsed));
  }
}

// The window's worktrees that still run are recorded as cancelled.
void finish_window_worktrees(AppHandle& app, const std::vector<ActiveExecution>& executions) {
  auto store = app.state<Store>();
  auto worktrees = app.state<WorktreeExecutions>();
  if (!store || !worktrees) return;
  const auto now = static_cast<std::int64_t>(now_unix_secs());
  for (const auto& path : worktrees->running_worktrees_snapshot()) {
    bool mine = false;
    // Exact text comparison: the execution must carry the same path text as the running worktree.
    for (const auto& execution : executions) mine = mine || execution.project == path;
    if (!mine) continue;
    auto row = worktree_find_by_path(*store, path);
    if (!row) {
      std::fprintf(stderr, "[worktree] fechamento: %s\n", row.error().c_str());
      continue;
    }
    // Without a stored row there is nothing to mark as cancelled, so the path's executions are
    // just forgotten.
    if (!*row) {
      worktrees->forget_project_executions(path);
      continue;
    }
    auto finished = worktree_finish(*store, *worktrees, **row, "cancelada", now);
    if (!finished) std::fprintf(stderr, "[worktree] fechamento: %s\n", finished.error().c_str());
  }
}

}  // namespace

bool close_request_handler(AppHandle& app, const std::string& label) {
  auto lifecycle = app.state<LifecycleState>();
  if (!lifecycle) return true;
  // A confirmed window is not asked again, even while its work is still being cancelled.
  if (lifecycle->close_confirmed(label)) return true;
  auto executions = window_active_executions(*lifecycle, label, app);
  const bool unsaved = lifecycle->has_unsaved_files(label);
  if (executions.empty() && !unsaved) return true;
  nlohmann::ordered_json payload;
  payload["active"] = executions_json(executions);
  if (unsaved) payload["unsaved"] = true;
  app.emit_to(label, "app://close-requested", payload);
  return false;
}

void confirm_window_close(AppHandle& app, const std::string& label) {
  auto lifecycle = app.state<LifecycleState>();
  // The label is added only once, so a repeated confirmation ends here.
  if (!lifecycle || !lifecycle->confirm_close(label)) return;
  // The task outlives this call: `label` is copied, while `app` is held by reference and must
  // outlive the task.
  app.runtime().spawn([&app, label] { window_close_sequence(app, label); });
}

std::vector<std::string> window_cancel_lines(const std::vector<ActiveExecution>& executions) {
  std::set<std::tuple<std::string, std::string, std::optional<std::string>>> seen;
  std::vector<std::string> lines;
  for (const auto& execution : executions) {
    // Two sessions of one project with different ids give two lines; the same id twice gives one.
    if (!seen.emplace(execution.kind, execution.project, execution.session_id).second) continue;
    if (execution.kind == "run") {
      nlohmann::ordered_json line;  // declared order: type, project
      line["type"] = "run.cancel";
      line["project"] = execution.project;
      lines.push_back(json_text(line));
    } else {
      nlohmann::json line{{"type", "session.cancel"}, {"project", execution.project}};  // sorted keys
      if (execution.session_id) line["sessionId"] = *execution.session_id;
      lines.push_back(json_text(line));
    }
  }
  return lines;
}

void window_close_sequence(AppHandle& app, const std::string& label) {
  auto lifecycle = app.state<LifecycleState>();
  if (!lifecycle) return;
  // Taken before the cancels, because ended work leaves the live list and the worktree step still
  // needs to know what this window had.
  const auto executions = window_active_executions(*lifecycle, label, app);
  auto sidecar = app.state<SidecarState>();
  if (sidecar && core_liveness(*sidecar) && send_cancels(app, *sidecar, executions)) wait_for_work_to_end(app, *lifecycle, label);
  finish_window_worktrees(app, executions);
  app.shell().post_to_main([&app, lifecycle, label] {
    if (auto error = app.shell().destroy_window(label))
      std::fprintf(stderr, "[lifecycle] falha ao fechar a janela %s: %s\n", label.c_str(), error->c_str());
    // Cleared even when the destruction failed, so that the window can be confirmed again.
    lifecycle->clear_pending_close(label);
    lifecycle->set_unsaved_files(label, false);
  });
}

}  // namespace korvane
