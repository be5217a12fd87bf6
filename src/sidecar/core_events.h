#pragma once
// What happens to each line the core writes: it is read once, the backend's books about running
// work are kept up to date, then the line's own text goes to the window that shows its project
// as `core://event`.

#include <string>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"

namespace korvane {

// Handles one line of the core's output; never fails towards its caller. A line that is not
// one JSON value reaches the windows only as the transport error "linha inválida do sidecar: …".
void handle_core_line(AppHandle& app, std::string line);

void emit_core_event_all(AppHandle& app, const nlohmann::json& message);
void emit_core_event_to(AppHandle& app, const std::string& label, const nlohmann::json& message);

// Sends every window an `error` of context "transport" with the given message.
void emit_transport_error(AppHandle& app, const std::string& message);

}  // namespace korvane
