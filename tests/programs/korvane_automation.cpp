// korvane-automation: the desktop program, built for tests only, whose window a WebDriver
// session may drive. WebKitWebDriver starts it with the arguments its capabilities name and an
// inspector server address in WEBKIT_INSPECTOR_SERVER, which this program keeps (the installed
// one drops it); it starts like `korvane [FOLDER]`.
// A `--automation` argument, which some drivers add, is accepted and dropped.
#include <algorithm>
#include <string>
#include <vector>

#include "app/run_gui.h"
#include "platform/absolute_search_path.h"
#include "startup/process_start.h"

int main(int argc, char** argv) {
  std::vector<std::string> environment_changes;
  if (auto change = korvane::keep_absolute_search_path()) environment_changes.push_back(*change);
  std::vector<std::string> args(argv, argv + argc);
  args.erase(std::remove(args.begin() + 1, args.end(), "--automation"), args.end());
  const auto run = [](const std::optional<std::filesystem::path>& folder) {
    return korvane::run_gui_for_tests(folder, korvane::GuiTestOptions{.allow_automation = true});
  };
  return korvane::start_process(args, run, environment_changes);
}
