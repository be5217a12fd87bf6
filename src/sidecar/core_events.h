#pragma once
// What happens to each line the core writes: it is read once, the backend's books about running
// work are kept up to date, then the line's own text goes to the window that shows its project
// as `core://event`.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"

namespace korvane {

// Handles one line of the core's output. A line that is not one JSON value, or whose page-safe
// text passes 16 MiB, reaches the windows only as the transport error "linha inválida do
// sidecar: …", and is recorded in the log of refused lines when one is registered.
void handle_core_line(AppHandle& app, std::string line);

// Refuses a line of `length` bytes (when known) for `reason`: recorded in the log of refused lines
// when one is registered, and sent to every window as the transport error "linha inválida do
// sidecar: …".
void refuse_core_line(AppHandle& app, std::string_view reason, std::optional<std::size_t> length);

void emit_core_event_all(AppHandle& app, const nlohmann::json& message);
void emit_core_event_to(AppHandle& app, const std::string& label, const nlohmann::json& message);

// Sends every window an `error` of context "transport" with the given message.
void emit_transport_error(AppHandle& app, const std::string& message);

}  // namespace korvane
