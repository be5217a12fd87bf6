// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

class Store;
class WorktreeExecutions;

std::vector<CommandSpec> worktree_commands() {
  using namespace param;
  return {
      {"worktree_availability", CommandMode::Async, {text("project")}, nullptr},
      {"worktree_create", CommandMode::Async, {state<Store>("store", "Store"), state<WorktreeExecutions>("state", "WorktreeExecutions"), text("project"), text("kind"), text("slug"), opt_text("doc")}, nullptr},
      {"worktree_discard", CommandMode::Async, {state<Store>("store", "Store"), state<WorktreeExecutions>("state", "WorktreeExecutions"), text("id")}, nullptr},
      {"worktree_integrate", CommandMode::Async, {state<Store>("store", "Store"), state<WorktreeExecutions>("state", "WorktreeExecutions"), text("id"), boolean("commitPending")}, nullptr},
      {"worktree_keep", CommandMode::Async, {state<Store>("store", "Store"), state<WorktreeExecutions>("state", "WorktreeExecutions"), text("id")}, nullptr},
      {"worktree_list", CommandMode::Async, {state<Store>("store", "Store"), state<WorktreeExecutions>("state", "WorktreeExecutions"), text("project")}, nullptr},
  };
}

}  // namespace korvane
