#pragma once
// Keeping this process's search path to absolute folders. An empty entry of `PATH`, `.` and
// every other relative entry name a folder relative to wherever a program runs: git runs inside
// the project, so what it starts by name (ssh, gpg, credential helpers, editors) would be looked
// up in the project, and so would what GIO starts for a link. With only absolute entries in the
// process's own `PATH`, every program Korvane starts inherits a search path that never leads
// into a project. An absolute entry through a process's working folder in /proc
// (`/proc/self/cwd/bin`) leads there too, and counts as relative. Depends on nothing else of
// Korvane: the stand-in core uses it too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct AbsoluteSearchPath {
  std::string path;                  // the absolute entries, in their order, as written
  std::vector<std::string> dropped;  // the entries that are not fixed folders, in their order
};

// Whether the search path entry `entry` names the same folder wherever a program runs: it is
// absolute and does not pass through a process's working folder (`/proc/<process>/cwd`, also
// through `/proc/<process>/task/<thread>/`, or after a `/proc/<process>/root/`).
bool is_fixed_search_folder(std::string_view entry);

// The system's default search path (what the C library searches when `PATH` is not set).
std::string system_search_path();

// `search_path` (none: `PATH` is not set) with only its fixed folders. When no
// fixed folder remains, or there was no search path at all, the answer is the system's
// default search path: an empty or missing `PATH` means the current folder to some lookups
// (GLib adds `.` to its own default).
AbsoluteSearchPath absolute_search_path(std::optional<std::string_view> search_path);

// Makes this process's `PATH` its absolute search path and answers the log line that says what
// was dropped, or nothing when `PATH` was already only absolute folders. Changes the process
// environment: call it first thing in `main`, before any thread or child process exists.
std::optional<std::string> keep_absolute_search_path();

}  // namespace korvane
