// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

class Store;

std::vector<CommandSpec> engines_commands() {
  using namespace param;
  return {
      {"engines_reload_path", CommandMode::Async, {state<Store>("store", "Store")}, nullptr},
      {"engines_resolve", CommandMode::Sync, {state<Store>("store", "Store")}, nullptr},
      {"engines_set_manual_path", CommandMode::Sync, {state<Store>("store", "Store"), text("name"), opt_text("path")}, nullptr},
  };
}

}  // namespace korvane
