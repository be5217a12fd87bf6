#pragma once
// The backend that a host serves: the asynchronous runtime, the application handle and the
// command table, assembled the same way for the desktop program and the test host.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "commands/command_table.h"
#include "shell/app_handle.h"
#include "shell/task_runtime.h"

namespace korvane {

class Application {
 public:
  Application(Shell& shell, std::vector<CommandSpec> commands);
  ~Application();  // waits for the running tasks before the table goes
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  AppHandle& handle() { return handle_; }
  CommandTable& table() { return table_; }

  // Hands a page's call to the command table; false when the name is not in it. Main thread.
  bool dispatch(CommandCall call) { return table_.dispatch(std::move(call)); }

 private:
  TaskRuntime runtime_;
  AppHandle handle_;
  CommandTable table_;
};

// The assembly both programs share: the command table with every command over `shell`, the
// application's window-event handler, and the configured window `main` built from the
// configuration. Answers the application, or the error
// text when the window system refuses the window. Main thread.
struct AssemblyResult {
  std::unique_ptr<Application> app;
  std::optional<std::string> error;
};
AssemblyResult assemble_application(Shell& shell, const AppContext& context);

}  // namespace korvane
