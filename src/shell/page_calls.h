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

// Event `name` as one entry of a batch for a desktop window: its name and the payload's JSON
// text, which must be JSON that script text reads as the same value too.
std::string event_entry(std::string_view name, std::string_view payload_json);

// The script a desktop window runs to receive a batch of entries, in order, written over
// `script` so that its storage serves batch after batch: one call of the page's batch receiver
// with one array of the entries' names and payloads. The engine reads the batch as one literal,
// where a call per event made it compile a function of thousands of calls for every batch.
void write_event_batch_script(const std::vector<std::string>& entries, std::string& script);

// The page's receiver of event batches, a script run before the page's own: it hands each event
// to `window.__KORVANE_EVENT__`, and drops a batch that arrives before the page has set it.
std::string_view event_batch_receiver();

// The text a script-message call resolves with: {"ok": <result>} or {"err": <error value>}.
std::string message_reply(const CommandAnswer& answer);
std::string message_ok(const std::string& result_json);
std::string message_error(std::string_view text);

}  // namespace korvane
