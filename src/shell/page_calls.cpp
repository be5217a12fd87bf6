#include "shell/page_calls.h"

#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

bool is_json_type(std::string_view content_type) {
  std::string lowered(content_type.substr(0, content_type.find(';')));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  lowered.erase(std::remove_if(lowered.begin(), lowered.end(), [](unsigned char c) { return std::isspace(c); }),
                lowered.end());
  return lowered == "application/json";
}

std::string json_string(std::string_view text) { return json_text(nlohmann::json(std::string(text))); }

}  // namespace

std::string event_call(std::string_view name, std::string_view payload_json) {
  std::string call = "e(" + json_string(name) + ",";
  call.append(payload_json);
  call += ");\n";
  return call;
}

std::string event_batch_script(std::string_view calls) {
  std::string script = "(e => {\nif (!e) return;\n";
  script.append(calls);
  script += "})(window.__KORVANE_EVENT__);";
  return script;
}

CommandCall ipc_call(std::string name, std::string body, Headers headers, std::optional<std::string> label) {
  CommandCall call;
  call.name = std::move(name);
  call.window_label = std::move(label);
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
    case CommandAnswer::Kind::Bytes: return message_error("o comando responde bytes: chame-o pela rota /ipc");
    case CommandAnswer::Kind::Error: break;
  }
  return message_error(answer.data);
}

}  // namespace korvane
