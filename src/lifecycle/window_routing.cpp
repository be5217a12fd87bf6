#include "lifecycle/window_routing.h"

#include "util/path_components.h"

namespace korvane {

namespace {

// The deepest window whose project contains `path` (the last of equals in registry order).
std::optional<std::string> deepest_containing(const std::vector<ProjectWindow>& windows, const std::string& path) {
  std::optional<std::string> best;
  std::size_t best_depth = 0;
  for (const auto& window : windows) {
    if (!path_is_within(path, window.project)) continue;
    std::size_t depth = path_components(window.project).size();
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
  if (worktree_project) {
    if (auto label = first_equal(windows, *worktree_project)) return WindowRoute::window(*label);
    if (auto label = deepest_containing(windows, path)) return WindowRoute::window(*label);
    if (auto label = deepest_containing(windows, *worktree_project)) return WindowRoute::window(*label);
    return WindowRoute::none();
  }
  if (auto label = deepest_containing(windows, path)) return WindowRoute::window(*label);
  return WindowRoute::none();
}

WindowRoute window_for_project(AppHandle&, const std::string& path) {
  if (path.empty()) return WindowRoute::unknown();
  // The window registry is not part of this program yet: without it every answer is unknown.
  return WindowRoute::unknown();
}

std::vector<ActiveExecution> window_active_executions(const LifecycleState& state, const std::string& label, AppHandle& app) {
  std::vector<ActiveExecution> mine;
  for (auto& execution : list_active_executions(state)) {
    WindowRoute route = window_for_project(app, execution.project);
    if (route.kind == WindowRoute::Kind::Unknown || (route.kind == WindowRoute::Kind::Window && route.label == label))
      mine.push_back(std::move(execution));
  }
  return mine;
}

}  // namespace korvane
