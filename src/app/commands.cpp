// The application frame's commands: the interface's log line, its word that a page has shown, and
// the project of a window.
#include "app/update_confirmation.h"
#include "commands/all_commands.h"
#include "log/app_log.h"
#include "log/log_format.h"
#include "project/git_init.h"
#include "project/project_opening.h"
#include "windows/window_projects.h"

namespace korvane {

namespace {

// Writes an interface message as one line of the application log (standard error when the
// log is unavailable).
CommandAnswer gui_log(CommandContext& ctx) {
  app_log("[ui] " + log_flatten(ctx.text("message")));
  return CommandAnswer::null();
}

// A window's page has shown: the desktop program's start is confirmed (update_confirmation.h).
// Elsewhere nothing waits for it.
CommandAnswer app_page_shown(CommandContext& ctx) {
  if (auto confirmation = ctx.app().state<StartConfirmation>()) confirmation->confirm();
  return CommandAnswer::null();
}

// The project bound to the calling window, or null.
CommandAnswer project_current(CommandContext& ctx) {
  auto project = ctx.state<WindowProjects>()->get(ctx.window());
  return project ? CommandAnswer::json(project_info_json(*project)) : CommandAnswer::null();
}

// Binds the folder to the calling window, whatever it showed before.
CommandAnswer project_open(CommandContext& ctx) {
  auto project = open_project_in_window(ctx.app(), ctx.window(), ctx.text("path"));
  return project ? CommandAnswer::json(project_info_json(*project)) : CommandAnswer::error(project.error());
}

// Opens the folder in the window that shows it, a free window or a new one.
CommandAnswer project_open_window(CommandContext& ctx) {
  auto opened = open_project_window(ctx.app(), ctx.text("path"), ctx.window());
  return opened ? CommandAnswer::json(open_window_result_json(*opened)) : CommandAnswer::error(opened.error());
}

// Makes the folder a git repository and binds it to the calling window, or to the window that
// already shows it; the store is not written.
CommandAnswer project_git_init(CommandContext& ctx) {
  auto project = init_git_repository(ctx.text("path"));
  if (!project) return CommandAnswer::error(project.error());
  bind_initialised_project(ctx.app(), ctx.window(), *project);
  return CommandAnswer::json(project_info_json(*project));
}

}  // namespace

std::vector<CommandSpec> app_commands() {
  using namespace param;
  return {
      {"app_page_shown", CommandMode::Async, {}, app_page_shown},
      {"gui_log", CommandMode::Sync, {text("message")}, gui_log},
      {"project_current", CommandMode::Sync, {window(), state<WindowProjects>("state", "WindowProjects")}, project_current},
      {"project_git_init", CommandMode::Sync, {window(), text("path")}, project_git_init},
      {"project_open", CommandMode::Sync, {window(), text("path")}, project_open},
      {"project_open_window", CommandMode::Async, {window(), text("path")}, project_open_window},
  };
}

}  // namespace korvane
