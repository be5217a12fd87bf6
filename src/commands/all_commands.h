#pragma once
// Every subsystem's command registrations, gathered into the one table.

#include <vector>

#include "commands/command.h"

namespace korvane {

std::vector<CommandSpec> app_commands();
std::vector<CommandSpec> store_commands();
std::vector<CommandSpec> lifecycle_commands();
std::vector<CommandSpec> attachments_commands();
std::vector<CommandSpec> sidecar_commands();
std::vector<CommandSpec> git_commands();
std::vector<CommandSpec> worktree_commands();
std::vector<CommandSpec> files_commands();
std::vector<CommandSpec> search_commands();
std::vector<CommandSpec> pty_commands();
std::vector<CommandSpec> engines_commands();
std::vector<CommandSpec> launcher_commands();
std::vector<CommandSpec> links_commands();
std::vector<CommandSpec> alerts_commands();
std::vector<CommandSpec> secrets_commands();
std::vector<CommandSpec> updater_commands();
std::vector<CommandSpec> trello_commands();
std::vector<CommandSpec> metrics_commands();
std::vector<CommandSpec> report_export_commands();

// The 115 commands of the table, in no particular order.
std::vector<CommandSpec> all_commands();

}  // namespace korvane
