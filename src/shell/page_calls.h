#pragma once
// How both hosts turn a page's call into a command call and a command's answer into what the
// page receives (docs/shell-bridge.md).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/command.h"
#include "commands/command_table.h"

namespace korvane {

// Hands a call to the command table: false when the name is not in it. Main thread only.
using CommandDispatcher = std::function<bool(CommandCall)>;

// An HTTP-like answer of the `/ipc/<command>` route.
struct IpcResponse {
  int status;
  std::string content_type;
  std::string body;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// The call of an `/ipc/<command>` request: a JSON body (Content-Type application/json) holds
// the arguments, any other body is a raw-body call with the request headers. The reply is
// left for the host to set.
CommandCall ipc_call(std::string name, std::string body, Headers headers, std::optional<std::string> label);

// 200 with the JSON result or the bytes (moved, not copied: a dataset may be tens of
// megabytes), 400 with the error as a JSON string.
IpcResponse ipc_response(CommandAnswer answer);
// 404 with "Command <name> not found" as a JSON string.
IpcResponse ipc_not_found(std::string_view name);
// 403 with the refusal text as a JSON string.
IpcResponse ipc_refused(std::string_view text);

// The call by which a desktop window receives event `name`, one of a batch: the payload's JSON
// text stands in it as a script expression, so it must be JSON that script text reads as the
// same value.
std::string event_call(std::string_view name, std::string_view payload_json);

// The script a desktop window runs to receive a batch of event calls, in order.
std::string event_batch_script(std::string_view calls);

// The text a script-message call resolves with: {"ok": <result>} or {"err": <error value>}.
std::string message_reply(const CommandAnswer& answer);
std::string message_ok(const std::string& result_json);
std::string message_error(std::string_view text);

}  // namespace korvane
