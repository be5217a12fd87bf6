#pragma once
// Opening a project decides which window shows it and binds it there: a window that already
// shows the folder comes to the front; otherwise a window that shows no project takes it;
// otherwise a new window is built. Every failure leaves the window registry and the window
// bindings as they were; the store's record of the opening is never taken back.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"
#include "util/result.h"
#include "windows/project_info.h"

namespace korvane {

class Store;

enum class OpenTarget { Current, New, Existing };

struct OpenWindowResult {
  OpenTarget target;
  ProjectInfo project;
};

// {"target": "current"|"new"|"existing", "project": {...}} in that order.
nlohmann::ordered_json open_window_result_json(const OpenWindowResult& result);

// Validates the folder and records it in the store as opened now.
Result<ProjectInfo> record_project(Store& store, const std::string& path_text);

// Binds the project to the window `label`: its project, its registry entry, its title
// "<path> — Korvane", and the event `project://opened` to that window only. A window that is
// no longer registered (closed meanwhile) is left alone.
void bind_project_to_window(AppHandle& app, const std::string& label, const ProjectInfo& project);

// Binds a project that was just made a git repository: to the window that already shows it when
// that is another window than the caller's (the caller asked to show it there), else to the
// caller's window. Each window stays bound to one project.
void bind_initialised_project(AppHandle& app, const std::string& caller, const ProjectInfo& project);

// Records the folder and binds it to the window `label`, whatever it showed before.
Result<ProjectInfo> open_project_in_window(AppHandle& app, const std::string& label, const std::string& path_text);

// Opens the folder where it belongs: the window that shows it, the caller's window or another
// free one, or a new window. Concurrent openings of one folder give one window.
Result<OpenWindowResult> open_project_window(AppHandle& app, const std::string& path_text,
                                             const std::optional<std::string>& caller);

}  // namespace korvane
