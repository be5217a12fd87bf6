// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

std::vector<CommandSpec> launcher_commands() {
  using namespace param;
  return {
      {"korvane_install", CommandMode::Sync, {}, nullptr},
      {"korvane_installed", CommandMode::Sync, {}, nullptr},
      {"korvane_remove", CommandMode::Sync, {}, nullptr},
  };
}

}  // namespace korvane
