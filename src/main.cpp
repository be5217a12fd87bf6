// The korvane executable: start-up decides what this process is and runs the desktop
// application for a desktop launch.
#include <string>
#include <vector>

#include "app/run_gui.h"
#include "startup/process_start.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return korvane::start_process(args, korvane::run_gui);
}
