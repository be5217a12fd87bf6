// `project_search`, run on a blocking worker.
#include "commands/all_commands.h"
#include "search/project_search.h"

namespace korvane {
namespace {

// An error the search returns keeps its own text; a std::exception thrown on the way becomes an
// error answer as well, behind a fixed message.
CommandAnswer project_search(CommandContext& c) {
  try {
    auto result = search_project(c.text("root"), c.text("query"), c.boolean("caseSensitive"));
    if (!result) return CommandAnswer::error(result.error());
    return CommandAnswer::json(search_result_json(*result));
  } catch (const std::exception& e) {
    return CommandAnswer::error("a pesquisa no projeto foi interrompida: " + std::string(e.what()));
  }
}

}  // namespace

std::vector<CommandSpec> search_commands() {
  using namespace param;
  // The handler looks its parameters up by these same names, so a rename must change both.
  return {
      {"project_search", CommandMode::Async, {text("root"), text("query"), boolean("caseSensitive")}, project_search},
  };
}

}  // namespace korvane
