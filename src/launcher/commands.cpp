// The launcher commands: whether a `korvane` command is installed for terminals, and
// installing or removing ours.
#include "commands/all_commands.h"
#include "engines/search_path.h"
#include "launcher/cli_link.h"
#include "store/store.h"

namespace korvane {
namespace {

// `CliInstallStatus`: on this system the command can always be installed, so no hint is needed.
CommandAnswer cli_status(Store& store) {
  const CliCommand found = find_cli_command(effective_path(store));
  nlohmann::ordered_json status;
  status["installed"] = found.installed;
  status["path"] = found.path;
  status["installable"] = true;
  status["hint"] = "";
  return CommandAnswer::json(status);
}

CommandAnswer korvane_installed(CommandContext& c) { return cli_status(*c.state<Store>()); }

CommandAnswer korvane_install(CommandContext& c) {
  if (auto installed = install_cli_link(); !installed) return CommandAnswer::error(installed.error());
  return cli_status(*c.state<Store>());
}

CommandAnswer korvane_remove(CommandContext& c) {
  if (auto removed = remove_cli_link(); !removed) return CommandAnswer::error(removed.error());
  return cli_status(*c.state<Store>());
}

}  // namespace

std::vector<CommandSpec> launcher_commands() {
  using namespace param;
  return {
      {"korvane_install", CommandMode::Sync, {state<Store>("store", "Store")}, korvane_install},
      {"korvane_installed", CommandMode::Sync, {state<Store>("store", "Store")}, korvane_installed},
      {"korvane_remove", CommandMode::Sync, {state<Store>("store", "Store")}, korvane_remove},
  };
}

}  // namespace korvane
