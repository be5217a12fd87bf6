/*
 * Translates between page calls and command calls for two reply forms: status-coded responses for
 * the ipc route and ok/err objects for script messages. Error text passes through json_string, so
 * quotes and backslashes in it arrive escaped, while JSON results are spliced in as they stand and
 * must already be valid JSON. Events travel separately: event_entry makes the name,payload pairs
 * that write_event_batch_script joins into a flat array, which the receiver script walks in twos.
 */
#include "shell/page_calls.h"

#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

// Parameters after the first semicolon, letter case and whitespace don't count: "Application/JSON;
// charset=utf-8" passes. An empty type fails.
bool is_json_type(std::string_view content_type) {
  std::string lowered(content_type.substr(0, content_type.find(';')));
  // Taking unsigned char matters: tolower is undefined for negative char values.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  lowered.erase(std::remove_if(lowered.begin(), lowered.end(), [](unsigned char c) { return std::isspace(c); }),
                lowered.end());
  return lowered == "application/json";
}

std::string json_string(std::string_view text) { return json_text(nlohmann::json(std::string(text))); }

}  // namespace

std::string event_entry(std::string_view name, std::string_view payload_json) {
  std::string entry = json_string(name);
  entry += ',';
  entry.append(payload_json);
  return entry;
}

void write_event_batch_script(const std::vector<std::string>& entries, std::string& script) {
  static constexpr std::string_view kOpen = "__KORVANE_EVENTS__([";
  static constexpr std::string_view kClose = "]);";
  // One byte per entry covers the commas, one more than needed: entries of 5 and 5 bytes reserve
  // 20 + 3 + 2 + 10 = 35 for a script of 34.
  std::size_t size = kOpen.size() + kClose.size() + entries.size();
  for (const std::string& entry : entries) size += entry.size();
  script.clear();
  script.reserve(size);
  script += kOpen;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    if (at > 0) script += ',';
    script += entries[at];
  }
  script += kClose;
}

std::string_view event_batch_receiver() {
  return "window.__KORVANE_EVENTS__ = function (events) {\n"
         "  const receive = window.__KORVANE_EVENT__;\n"
         "  if (!receive) return;\n"
         "  for (let at = 0; at + 1 < events.length; at += 2) receive(events[at], events[at + 1]);\n"
         "};\n";
}

CommandCall ipc_call(std::string name, std::string body, Headers headers, std::optional<std::string> label) {
  CommandCall call;
  call.name = std::move(name);
  call.window_label = std::move(label);
  // The headers move into the raw request first because the type is looked up there; a JSON call
  // then takes only the body out again.
  RawRequest raw{std::move(body), std::move(headers)};
  if (is_json_type(raw.header("content-type").value_or("")))
    call.json_args = std::move(raw.body);
  else
    call.raw = std::move(raw);
  return call;
}

IpcResponse ipc_response(CommandAnswer answer) {
  switch (answer.kind) {
    case CommandAnswer::Kind::Json: return {200, "application/json", std::move(answer.data)};
    case CommandAnswer::Kind::Bytes: return {200, "application/octet-stream", std::move(answer.data)};
    case CommandAnswer::Kind::Error: break;
  }
  return {400, "application/json", json_string(answer.data)};
}

IpcResponse ipc_not_found(std::string_view name) {
  return {404, "application/json", json_string(command_not_found(name))};
}

IpcResponse ipc_refused(std::string_view text) { return {403, "application/json", json_string(text)}; }

std::string message_ok(const std::string& result_json) { return "{\"ok\":" + result_json + "}"; }

std::string message_error(std::string_view text) { return "{\"err\":" + json_string(text) + "}"; }

std::string message_reply(const CommandAnswer& answer) {
  switch (answer.kind) {
    case CommandAnswer::Kind::Json: return message_ok(answer.data);
    // Bytes can't be spliced into the JSON reply, so this form answers with an error that points
    // to the ipc route.
    case CommandAnswer::Kind::Bytes: return message_error("o comando responde bytes: chame-o pela rota /ipc");
    case CommandAnswer::Kind::Error: break;
  }
  return message_error(answer.data);
}

}  // namespace korvane
