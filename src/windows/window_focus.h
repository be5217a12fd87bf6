#pragma once
// Bringing windows to the front, and the registry operations that run against the application's
// state objects (a missing object makes them do nothing).

#include <filesystem>
#include <optional>
#include <string>

#include "shell/app_handle.h"

namespace korvane {

// Asks the window system, on the main thread, to unminimise, show and focus the window with
// `label`; nothing happens when there is no such window. Never reports a failure.
void focus_window(Shell& shell, const std::string& label);

// Focuses the most recently focused window, else the last registered one; without windows, or
// without a registry, nothing happens. The registry is not locked while the window is asked.
void focus_last_window(AppHandle& app);

// The window-event side of the registry: focus moves the label to the end of the focus order;
// a destroyed window leaves the registry and its project binding.
void window_registry_focused(AppHandle& app, const std::string& label);
void forget_window(AppHandle& app, const std::string& label);

}  // namespace korvane
