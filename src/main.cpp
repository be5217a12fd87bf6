// The korvane executable: start-up decides what this process is and runs the desktop
// application for a desktop launch.
#include <string>
#include <vector>

#include "log/app_log.h"
#include "startup/process_start.h"

namespace {

// The desktop application is not assembled into this program yet: a desktop launch ends
// through the fatal report.
int run_gui(const std::optional<std::filesystem::path>&) {
  korvane::report_fatal("falha ao iniciar: o aplicativo de desktop ainda não está disponível neste programa");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return korvane::start_process(args, run_gui);
}
