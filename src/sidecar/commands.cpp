// The core link's commands: requests to the core, its status, the harness and the run lock.
#include "commands/all_commands.h"
#include "sidecar/core_requests.h"
#include "sidecar/harness.h"
#include "sidecar/run_lock.h"
#include "sidecar/sidecar_state.h"

namespace korvane {

namespace {

// The request is checked at once; the rest runs in order on the runtime, and the answer
// follows when the core has the line (or the run lock refused it).
CommandAnswer core_request_body(CommandContext& ctx) {
  const nlohmann::json& payload = ctx.json("payload");
  if (auto error = core_payload_error(payload)) return CommandAnswer::error(*error);
  auto sidecar = ctx.state<SidecarState>();
  auto reply = ctx.answer_later();
  sidecar->requests.push(ctx.app().runtime(), [&app = ctx.app(), sidecar, label = ctx.window(), payload, reply] {
    auto error = forward_core_request(app, *sidecar, label, payload);
    reply(error ? CommandAnswer::error(*error) : CommandAnswer::null());
  });
  return CommandAnswer::null();
}

CommandAnswer core_status_body(CommandContext& ctx) {
  auto state = ctx.state<SidecarState>();
  nlohmann::ordered_json status;
  status["up"] = core_liveness(*state);
  status["restarts"] = state->restarts.load();
  status["harnessRoot"] = state->harness_root;
  status["dataDir"] = state->data_dir;
  return CommandAnswer::json(status);
}

CommandAnswer harness_info_body(CommandContext&) {
  std::string error;
  auto info = harness_info(error);
  if (!info) return CommandAnswer::error(error);
  return CommandAnswer::json(*info);
}

CommandAnswer run_lock_get_body(CommandContext& ctx) {
  std::string project = ctx.text("project");
  const char* space = " \t\r\n\f\v";
  auto first = project.find_first_not_of(space);
  if (first == std::string::npos) return CommandAnswer::null();
  project = project.substr(first, project.find_last_not_of(space) - first + 1);
  auto view = run_lock_view_json(ctx.state<SidecarState>()->data_dir, project);
  return view ? CommandAnswer{CommandAnswer::Kind::Json, *view} : CommandAnswer::null();
}

}  // namespace

std::vector<CommandSpec> sidecar_commands() {
  using namespace param;
  return {
      {"core_request", CommandMode::Sync, {window(), state<SidecarState>("state", "SidecarState"), json("payload")}, core_request_body},
      {"core_status", CommandMode::Sync, {state<SidecarState>("state", "SidecarState")}, core_status_body},
      {"harness_info", CommandMode::Sync, {}, harness_info_body},
      {"run_lock_get", CommandMode::Sync, {state<SidecarState>("state", "SidecarState"), text("project")}, run_lock_get_body},
  };
}

}  // namespace korvane
