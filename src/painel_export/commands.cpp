// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

std::vector<CommandSpec> painel_export_commands() {
  using namespace param;
  return {
      {"painel_export_pdf", CommandMode::Async, {raw()}, nullptr},
  };
}

}  // namespace korvane
