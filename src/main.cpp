// The korvane executable: start-up decides what this process is and runs the desktop
// application for a desktop launch.
#include <string>
#include <vector>

#include "app/run_gui.h"
#include "platform/absolute_search_path.h"
#include "shell/desktop/inspector_environment.h"
#include "startup/process_start.h"

int main(int argc, char** argv) {
  // Before any thread or child process exists and before GTK or WebKit starts, so that every
  // program started from here on inherits only absolute search folders, and neither GTK nor any
  // WebKit opens an inspector.
  std::vector<std::string> environment_changes;
  if (auto change = korvane::keep_absolute_search_path()) environment_changes.push_back(*change);
  if (auto closed = korvane::close_remote_inspector()) environment_changes.push_back(*closed);
  if (auto closed = korvane::close_gtk_inspector()) environment_changes.push_back(*closed);
  std::vector<std::string> args(argv, argv + argc);
  return korvane::start_process(args, korvane::run_gui, environment_changes);
}
