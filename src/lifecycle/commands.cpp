// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

std::vector<CommandSpec> lifecycle_commands() {
  using namespace param;
  return {
      {"app_active_processes", CommandMode::Sync, {}, nullptr},
      {"app_close_cancel", CommandMode::Sync, {window()}, nullptr},
      {"app_close_confirm", CommandMode::Sync, {window()}, nullptr},
  };
}

}  // namespace korvane
