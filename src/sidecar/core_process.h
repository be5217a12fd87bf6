#pragma once
// Starting the core, reading it, reacting when it ends (with a bounded number of automatic
// restarts), writing lines to it, and its part of the program's exit.

#include <memory>
#include <optional>
#include <string>

#include "shell/app_handle.h"
#include "sidecar/sidecar_state.h"

namespace korvane {

// The core executable `korvane-core` in the folder of the running program.
std::string default_core_executable();

// Starts the core with its environment, writes `core.init` and starts its reader on the
// runtime. Answers the failing step's error text.
std::optional<std::string> spawn_core(AppHandle& app, const std::shared_ptr<SidecarState>& state);

// Writes one line to the running core (a line feed is added unless present). Never blocks on
// the core: the line is queued for the core's writer thread. Errors: "estado do sidecar
// corrompido", "sidecar indisponível", "falha ao escrever no sidecar: ...".
std::optional<std::string> write_core_line(SidecarState& state, std::string line);

// Releases every held run lock: the map is emptied under its mutex, the locks released after.
void release_all_run_locks(SidecarState& state);

// The exit step: no more restarts; the core gets {"type":"core.cancelAll"} and is killed with
// its whole process group; then the held run locks are released.
void shutdown_core(SidecarState& state);

}  // namespace korvane
