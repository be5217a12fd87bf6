// Closing windows with active work, and the list of that work.
#include "commands/all_commands.h"
#include "lifecycle/lifecycle_state.h"
#include "lifecycle/window_close.h"

namespace korvane {

namespace {

CommandAnswer app_active_processes_body(CommandContext& ctx) {
  auto lifecycle = ctx.state<LifecycleState>();
  if (!lifecycle) return CommandAnswer::json(nlohmann::ordered_json::array());
  return CommandAnswer::json(executions_json(list_active_executions(*lifecycle)));
}

CommandAnswer app_close_cancel_body(CommandContext& ctx) {
  if (auto lifecycle = ctx.state<LifecycleState>()) lifecycle->clear_pending_close(ctx.window());
  return CommandAnswer::null();
}

CommandAnswer app_close_confirm_body(CommandContext& ctx) {
  confirm_window_close(ctx.app(), ctx.window());
  return CommandAnswer::null();
}

// The page says whether it holds files with unsaved changes, so closing the window asks first.
CommandAnswer app_set_unsaved_files_body(CommandContext& ctx) {
  if (auto lifecycle = ctx.state<LifecycleState>()) lifecycle->set_unsaved_files(ctx.window(), ctx.boolean("unsaved"));
  return CommandAnswer::null();
}

}  // namespace

std::vector<CommandSpec> lifecycle_commands() {
  using namespace param;
  return {
      {"app_active_processes", CommandMode::Sync, {}, app_active_processes_body},
      {"app_close_cancel", CommandMode::Sync, {window()}, app_close_cancel_body},
      {"app_close_confirm", CommandMode::Sync, {window()}, app_close_confirm_body},
      {"app_set_unsaved_files", CommandMode::Sync, {window(), boolean("unsaved")}, app_set_unsaved_files_body},
  };
}

}  // namespace korvane
