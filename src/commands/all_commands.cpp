/*
 * Calls the registration function of each listed group and joins the results, in list order, into
 * one vector. A new group has to be added to this list to reach the table.
 */
#include "commands/all_commands.h"

namespace korvane {

std::vector<CommandSpec> all_commands() {
  std::vector<CommandSpec> all;
  for (auto&& group : {
           app_commands(),
           store_commands(),
           lifecycle_commands(),
           attachments_commands(),
           sidecar_commands(),
           git_commands(),
           worktree_commands(),
           files_commands(),
           search_commands(),
           pty_commands(),
           engines_commands(),
           launcher_commands(),
           links_commands(),
           alerts_commands(),
           secrets_commands(),
           updater_commands(),
           trello_commands(),
           metrics_commands(),
           report_export_commands(),
       }) {
    // Elements of an initializer list are const, so the specs are copied.
    for (auto& spec : group) all.push_back(spec);
  }
  return all;
}

}  // namespace korvane
