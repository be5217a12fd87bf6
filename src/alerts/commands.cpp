// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

std::vector<CommandSpec> alerts_commands() {
  using namespace param;
  return {
      {"notify_popup", CommandMode::Async, {text("title"), text("body")}, nullptr},
      {"notify_sound", CommandMode::Async, {}, nullptr},
  };
}

}  // namespace korvane
