// The update commands: look for another version, and install it and restart.
#include <cstdio>

#include "commands/all_commands.h"
#include "lifecycle/lifecycle_state.h"
#include "updater/update_check.h"
#include "updater/update_install.h"

namespace korvane {
namespace {

// The event goes out only when an update is available and the caller asked for the broadcast; the
// caller gets the same JSON either way.
CommandAnswer update_check(CommandContext& c) {
  const auto info = run_update_check(*c.state<Updater>(), *c.state<PendingUpdate>());
  if (info["available"] == true && c.opt_boolean("broadcast").value_or(false)) c.app().emit_all("update://available", info);
  return CommandAnswer::json(info);
}

CommandAnswer update_install(CommandContext& c) {
  auto lifecycle = c.app().state<LifecycleState>();
  // Checked before begin_install, so refusing because of running work leaves no claim to give
  // back.
  if (lifecycle && !list_active_executions(*lifecycle).empty())
    return CommandAnswer::error("há sessões ou execuções ativas; confirme o cancelamento antes de atualizar");
  auto updater = c.state<Updater>();
  if (!updater->begin_install()) return CommandAnswer::error("uma atualização já está sendo instalada");
  auto installed = install_update(*updater, *c.state<PendingUpdate>());
  // A failed Result carries an error, while a successful one holding an empty optional means there
  // was no update. Both paths must call end_install, or the claim taken by begin_install would
  // outlive this attempt.
  if (!installed || !*installed) {
    updater->end_install();
    if (!installed) return CommandAnswer::error(installed.error());
    return CommandAnswer::error("nenhuma atualização disponível");
  }
  std::fprintf(stderr, "[updater] versão %s instalada; reiniciando\n", (*installed)->c_str());
  // Pushes the line out before the restart ends the process.
  std::fflush(stderr);
  // The program ends and starts again: the page never gets an answer, and no other install
  // may begin meanwhile.
  c.answer_later();
  // Reached with the install claim still held, since only the failure branch above gives it back.
  updater->config().restart();
  return CommandAnswer::null();
}

}  // namespace

std::vector<CommandSpec> updater_commands() {
  using namespace param;
  return {
      {"update_check", CommandMode::Async,
       {opt_boolean("broadcast"), state<Updater>("updater", "Updater"), state<PendingUpdate>("pending", "PendingUpdate")},
       update_check},
      {"update_install", CommandMode::Async,
       {state<Updater>("updater", "Updater"), state<PendingUpdate>("pending", "PendingUpdate")},
       update_install},
  };
}

}  // namespace korvane
