// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

std::vector<CommandSpec> links_commands() {
  using namespace param;
  return {
      {"korvane_open_url", CommandMode::Async, {text("url")}, nullptr},
  };
}

}  // namespace korvane
