/*
 * Wires the command table to a shell and opens the configured window, yielding the application or
 * an error.
 */
#include "app/application.h"

#include "app/window_events.h"
#include "commands/all_commands.h"

namespace korvane {

Application::Application(Shell& shell, std::vector<CommandSpec> commands)
    : handle_(shell, runtime_), table_(handle_, std::move(commands)) {}

// The body runs before the members are destroyed, so the wait happens while table_ and handle_
// still exist.
Application::~Application() { runtime_.wait_idle(); }

AssemblyResult assemble_application(Shell& shell, const AppContext& context) {
  auto app = std::make_unique<Application>(shell, all_commands());
  shell.set_window_event_handlers(window_event_handlers(app->handle()));
  if (auto error = shell.build_window(context.config.window)) return {nullptr, std::move(error)};
  return {std::move(app), std::nullopt};
}

}  // namespace korvane
