// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

class Store;

std::vector<CommandSpec> metrics_commands() {
  using namespace param;
  return {
      {"metrics_dataset", CommandMode::Async, {state<Store>("store", "Store"), pending_record("query", "MetricsQuery")}, nullptr},
  };
}

}  // namespace korvane
