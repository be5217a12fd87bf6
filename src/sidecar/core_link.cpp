/*
 * Builds the core link's shared state, starts the core on it and later shuts it down. The app, the
 * core's reader and both watchers share one SidecarState, whose `shutting_down` flag, set by
 * shutdown_core, ends the input watch and blocks restarts.
 */
#include "sidecar/core_link.h"

#include "lifecycle/lifecycle_state.h"
#include "lifecycle/window_close.h"
#include "sidecar/core_input_watch.h"
#include "sidecar/core_process.h"
#include "sidecar/harness.h"
#include "sidecar/refused_line_log.h"
#include "sidecar/run_cancel_watcher.h"
#include "sidecar/sidecar_state.h"
#include "trello/automation_feed.h"
#include "worktree/worktree_executions.h"

namespace korvane {

std::optional<std::string> set_up_core_link(AppHandle& app, const std::string& data_dir) {
  std::string error;
  auto harness_root = resolve_harness_root(error);
  if (!harness_root) return error;
  auto state = std::make_shared<SidecarState>(*harness_root, data_dir);
  // Registered before spawn_core, because the reader it starts looks these objects up while
  // handling lines and skips those it does not find.
  app.states().add(state);
  app.states().add(std::make_shared<LifecycleState>());
  app.states().add(std::make_shared<AutomationFeed>());
  app.states().add(std::make_shared<WorktreeExecutions>());
  app.states().add(std::make_shared<RefusedLineLog>());
  if (auto failed = spawn_core(app, state)) return failed;
  app.states().add(std::make_shared<RunCancelWatcher>(state));
  app.states().add(std::make_shared<CoreInputWatch>(app, state));
  return std::nullopt;
}

void shut_down_core_link(AppHandle& app) {
  if (auto state = app.state<SidecarState>()) shutdown_core(*state);
}

// The answer is inverted: false from close_request_handler keeps the window open.
bool keep_window_open(AppHandle& app, const std::string& label) { return !close_request_handler(app, label); }

}  // namespace korvane
