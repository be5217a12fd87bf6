#pragma once
// The set-up sequence: run once on the main thread after the window `main` exists and before
// any command is handled; window events before it find only the windows' bookkeeping (see
// register_window_states). It resolves the data directory, writes `gui.pid`, opens the store,
// registers the process-wide state objects, starts the background threads and the core, and
// opens the launch folder in `main`.

#include <filesystem>
#include <optional>
#include <string>

#include "shell/app_handle.h"

namespace korvane {

// Registers the windows' bookkeeping (the window registry and each window's project) unless it
// is registered already. The sequence does it in its turn; a launch whose windows may have
// events before the sequence runs does it first, so those events are kept.
void register_window_states(AppHandle& app);

// Runs the sequence. A fatal step's failure is reported ("falha ao iniciar: " and the step's
// error, to the log and standard error), the exit clean-up runs on what exists by then, and
// the answer is false: the program then ends with exit code 1. True once the sequence is done.
bool setup_app(AppHandle& app, const std::optional<std::filesystem::path>& folder);

}  // namespace korvane
