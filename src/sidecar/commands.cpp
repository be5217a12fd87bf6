// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

class SidecarState;

std::vector<CommandSpec> sidecar_commands() {
  using namespace param;
  return {
      {"core_request", CommandMode::Sync, {window(), state<SidecarState>("state", "SidecarState"), json("payload")}, nullptr},
      {"core_status", CommandMode::Sync, {state<SidecarState>("state", "SidecarState")}, nullptr},
      {"harness_info", CommandMode::Sync, {}, nullptr},
      {"run_lock_get", CommandMode::Sync, {state<SidecarState>("state", "SidecarState"), text("project")}, nullptr},
  };
}

}  // namespace korvane
