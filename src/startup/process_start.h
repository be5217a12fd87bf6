#pragma once
// The process entry: decides from the command line and the standard handles what this process
// is, and either ends it with an exit code or runs the desktop application.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Runs the desktop application with the launch folder (none: no project); answers the exit code.
using GuiEntry = std::function<int(const std::optional<std::filesystem::path>& folder)>;

// A self-check launch (startup/self_check.h) answers at once, before anything else is looked
// at. Otherwise exit codes: 1 for a subcommand, 2 for a usage error, an unreadable current folder or a folder
// that cannot be resolved, 0 once a terminal launch has started its detached copy, 1 when that
// fails; otherwise opens the log, installs the crash handler and answers what `run_gui` answers.
// `environment_changes`, the lines saying what start-up dropped from the process environment, go
// to the log (or, for a terminal launch that detaches, to standard error).
int start_process(const std::vector<std::string>& argv, const GuiEntry& run_gui,
                  const std::vector<std::string>& environment_changes);

}  // namespace korvane
