// The application frame's commands: the interface's log line and the project of a window.
#include "commands/all_commands.h"
#include "log/app_log.h"
#include "log/log_format.h"

namespace korvane {

class WindowProjects;

namespace {

// Writes an interface message as one line of the application log (standard error when the
// log is unavailable).
CommandAnswer gui_log(CommandContext& ctx) {
  app_log("[ui] " + log_flatten(ctx.text("message")));
  return CommandAnswer::null();
}

}  // namespace

std::vector<CommandSpec> app_commands() {
  using namespace param;
  return {
      {"gui_log", CommandMode::Sync, {text("message")}, gui_log},
      {"project_current", CommandMode::Sync, {window(), state<WindowProjects>("state", "WindowProjects")}, nullptr},
      {"project_git_init", CommandMode::Sync, {window(), text("path")}, nullptr},
      {"project_open", CommandMode::Sync, {window(), text("path")}, nullptr},
      {"project_open_window", CommandMode::Async, {window(), text("path")}, nullptr},
  };
}

}  // namespace korvane
