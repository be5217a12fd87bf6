// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

std::vector<CommandSpec> updater_commands() {
  using namespace param;
  return {
      {"update_check", CommandMode::Async, {opt_boolean("broadcast")}, nullptr},
      {"update_install", CommandMode::Async, {}, nullptr},
  };
}

}  // namespace korvane
