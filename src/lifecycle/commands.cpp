// Closing windows with active work or unsaved files, and the lists of both.
#include "commands/all_commands.h"
#include "lifecycle/lifecycle_state.h"
#include "lifecycle/unsaved_paths.h"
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

// The page says whether it holds files with unsaved changes, and which, so that closing the
// window or restarting for an update asks first. A refused list changes nothing.
CommandAnswer app_set_unsaved_files_body(CommandContext& ctx) {
  const bool unsaved = ctx.boolean("unsaved");
  std::vector<std::string> paths;
  if (const auto& given = ctx.opt_texts("paths")) {
    auto checked = checked_unsaved_paths(unsaved, *given);
    if (!checked)
      return CommandAnswer::error("invalid args `paths` for command `" + std::string(ctx.command()) + "`: " + checked.error());
    paths = std::move(*checked);
  }
  if (auto lifecycle = ctx.state<LifecycleState>()) lifecycle->set_unsaved_files(ctx.window(), unsaved, std::move(paths));
  return CommandAnswer::null();
}

// [{window, paths}] for every window holding unsaved files, by window label.
CommandAnswer app_unsaved_files_body(CommandContext& ctx) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  auto lifecycle = ctx.state<LifecycleState>();
  if (!lifecycle) return CommandAnswer::json(list);
  for (const auto& [window, paths] : lifecycle->unsaved_files()) {
    nlohmann::ordered_json entry;
    entry["window"] = window;
    entry["paths"] = paths;
    list.push_back(std::move(entry));
  }
  return CommandAnswer::json(list);
}

}  // namespace

std::vector<CommandSpec> lifecycle_commands() {
  using namespace param;
  return {
      {"app_active_processes", CommandMode::Sync, {}, app_active_processes_body},
      {"app_close_cancel", CommandMode::Sync, {window()}, app_close_cancel_body},
      {"app_close_confirm", CommandMode::Sync, {window()}, app_close_confirm_body},
      {"app_set_unsaved_files", CommandMode::Sync, {window(), boolean("unsaved"), opt_texts("paths")}, app_set_unsaved_files_body},
      {"app_unsaved_files", CommandMode::Sync, {}, app_unsaved_files_body},
  };
}

}  // namespace korvane
