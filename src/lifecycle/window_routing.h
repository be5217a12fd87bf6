#pragma once
// Which window shows a path: by its project, by the project of the worktree it is, or by the
// deepest project folder that contains it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lifecycle/lifecycle_state.h"
#include "shell/app_handle.h"

namespace korvane {

struct WindowRoute {
  enum class Kind { Window, NoWindow, Unknown };
  Kind kind = Kind::Unknown;
  std::string label;  // for Window
  static WindowRoute window(std::string label) { return {Kind::Window, std::move(label)}; }
  static WindowRoute none() { return {Kind::NoWindow, {}}; }
  static WindowRoute unknown() { return {Kind::Unknown, {}}; }
};

// A window bound to a project, as the window registry lists it.
struct ProjectWindow {
  std::string label;
  std::string project;
};

// The routing rule over a snapshot of the windows in registry order. `worktree_project` is the
// main project when the path is a worktree folder.
WindowRoute route_to_window(const std::vector<ProjectWindow>& windows, const std::string& path,
                            const std::optional<std::string>& worktree_project);

// The window for a path, asking the application's window registry; unknown without a path or
// without a registry.
WindowRoute window_for_project(AppHandle& app, const std::string& path);

// The active executions whose project routes to the window `label` (unknown counts as that
// window; no window drops the execution).
std::vector<ActiveExecution> window_active_executions(const LifecycleState& state, const std::string& label, AppHandle& app);

}  // namespace korvane
