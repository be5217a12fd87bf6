// The korvane executable: start-up decides what this process is and runs the desktop
// application for a desktop launch.
#include <string>
#include <vector>

#include "app/run_gui.h"
#include "platform/absolute_search_path.h"
#include "startup/process_start.h"

int main(int argc, char** argv) {
  // Before any thread or child process exists, so that every program started from here on
  // inherits only absolute search folders.
  const auto search_path_change = korvane::keep_absolute_search_path();
  std::vector<std::string> args(argv, argv + argc);
  return korvane::start_process(args, korvane::run_gui, search_path_change);
}
