// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

std::vector<CommandSpec> search_commands() {
  using namespace param;
  return {
      {"project_search", CommandMode::Async, {text("root"), text("query"), boolean("caseSensitive")}, nullptr},
  };
}

}  // namespace korvane
