/*
 * Decides which window a path belongs to and, from that, which active work a window must answer
 * for. The lookup snapshots the registry's windows, finds the path's main project through the
 * registry's cache or the store, and applies the routing rule to the result. Filtering the
 * executions runs this lookup once for each of them.
 */
#include "lifecycle/window_routing.h"

#include "store/store.h"
#include "util/path_components.h"
#include "windows/window_registry.h"
#include "worktree/worktree_records.h"

namespace korvane {

namespace {

// The deepest window whose project contains `path` (the last of equals in registry order).
std::optional<std::string> deepest_containing(const std::vector<ProjectWindow>& windows, const std::string& path) {
  std::optional<std::string> best;
  std::size_t best_depth = 0;
  for (const auto& window : windows) {
    if (!path_is_within(path, window.project)) continue;
    std::size_t depth = path_components(window.project).size();
    // Depth counts path components: for /a/b/c, a window on /a/b beats one on /a. With `>=` a
    // later window of equal depth replaces the earlier one.
    if (!best || depth >= best_depth) {
      best = window.label;
      best_depth = depth;
    }
  }
  return best;
}

std::optional<std::string> first_equal(const std::vector<ProjectWindow>& windows, const std::string& path) {
  for (const auto& window : windows)
    if (same_path(window.project, path)) return window.label;
  return std::nullopt;
}

}  // namespace

WindowRoute route_to_window(const std::vector<ProjectWindow>& windows, const std::string& path,
                            const std::optional<std::string>& worktree_project) {
  if (auto label = first_equal(windows, path)) return WindowRoute::window(*label);
  // For a worktree, a window on its main project comes before any window that merely contains the
  // folder; containment of the main project is the last resort.
  if (worktree_project) {
    if (auto label = first_equal(windows, *worktree_project)) return WindowRoute::window(*label);
    if (auto label = deepest_containing(windows, path)) return WindowRoute::window(*label);
    if (auto label = deepest_containing(windows, *worktree_project)) return WindowRoute::window(*label);
    return WindowRoute::none();
  }
  if (auto label = deepest_containing(windows, path)) return WindowRoute::window(*label);
  return WindowRoute::none();
}

WindowRoute window_for_project(AppHandle& app, const std::string& path) {
  if (path.empty()) return WindowRoute::unknown();
  auto registry = app.state<WindowRegistry>();
  if (!registry) return WindowRoute::unknown();
  std::vector<ProjectWindow> windows;
  for (const auto& [label, project] : registry->bound_windows()) windows.push_back({label, project.string()});
  // An exact match settles the route before the cache or the store is asked.
  if (auto label = first_equal(windows, path)) return WindowRoute::window(*label);

  // The store is asked without the registry's lock; only found worktrees enter the cache.
  std::optional<std::string> worktree_project;
  if (auto cached = registry->worktree_project(path)) {
    worktree_project = cached->string();
  } else if (auto store = app.state<Store>()) {
    worktree_project = worktree_project_of(*store, path);
    // A path not found is not remembered, so it is looked up again next time and can still become
    // a worktree later.
    if (worktree_project) registry->remember_worktree_project(path, *worktree_project);
  }
  return route_to_window(windows, path, worktree_project);
}

std::vector<ActiveExecution> window_active_executions(const LifecycleState& state, const std::string& label, AppHandle& app) {
  std::vector<ActiveExecution> mine;
  for (auto& execution : list_active_executions(state)) {
    WindowRoute route = window_for_project(app, execution.project);
    // Work that cannot be placed counts for whichever window asks, so it is not silently left out
    // of the close prompt.
    if (route.kind == WindowRoute::Kind::Unknown || (route.kind == WindowRoute::Kind::Window && route.label == label))
      mine.push_back(std::move(execution));
  }
  return mine;
}

}  // namespace korvane
