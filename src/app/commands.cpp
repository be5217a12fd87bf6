// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

class WindowProjects;

std::vector<CommandSpec> app_commands() {
  using namespace param;
  return {
      {"gui_log", CommandMode::Sync, {text("message")}, nullptr},
      {"project_current", CommandMode::Sync, {window(), state<WindowProjects>("state", "WindowProjects")}, nullptr},
      {"project_git_init", CommandMode::Sync, {window(), text("path")}, nullptr},
      {"project_open", CommandMode::Sync, {window(), text("path")}, nullptr},
      {"project_open_window", CommandMode::Async, {window(), text("path")}, nullptr},
  };
}

}  // namespace korvane
