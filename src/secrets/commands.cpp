// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

std::vector<CommandSpec> secrets_commands() {
  using namespace param;
  return {
      {"secret_delete", CommandMode::Sync, {text("account")}, nullptr},
      {"secret_has", CommandMode::Sync, {text("account")}, nullptr},
      {"secret_set", CommandMode::Sync, {text("account"), text("value")}, nullptr},
  };
}

}  // namespace korvane
