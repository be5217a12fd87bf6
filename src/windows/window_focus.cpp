/*
 * Connects window events and focus requests to the registry and project bindings held as
 * application state.
 */
#include "windows/window_focus.h"

#include "windows/window_projects.h"
#include "windows/window_registry.h"

namespace korvane {

void focus_window(Shell& shell, const std::string& label) {
  // The label is copied because the task can run after the caller's string is gone; the shell is
  // only referenced and must outlive the task.
  shell.post_to_main([&shell, label] {
    // Tested inside the task, as the window may close before it runs.
    if (shell.window_exists(label)) shell.focus_window(label);
  });
}

void focus_last_window(AppHandle& app) {
  auto registry = app.state<WindowRegistry>();
  if (!registry) return;
  if (auto label = registry->last_window()) focus_window(app.shell(), *label);
}

void window_registry_focused(AppHandle& app, const std::string& label) {
  if (auto registry = app.state<WindowRegistry>()) registry->focused(label);
}

void forget_window(AppHandle& app, const std::string& label) {
  if (auto registry = app.state<WindowRegistry>()) registry->remove(label);
  if (auto projects = app.state<WindowProjects>()) projects->remove(label);
}

}  // namespace korvane
