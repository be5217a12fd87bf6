/*
 * Takes a launch through the self-check, command-line parsing and folder resolution to one of two
 * ends: a detached copy, or the application in this process. Usage and folder errors return before
 * a log is opened. On the way to the application, the crash handler, signal setting and
 * main-thread mark are in place before `run_gui` is called.
 */
#include "startup/process_start.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "cli/command_line.h"
#include "cli/resolve_folder.h"
#include "log/app_log.h"
#include "log/crash_handler.h"
#include "platform/current_exe.h"
#include "platform/main_thread.h"
#include "platform/terminal.h"
#include "startup/detach.h"
#include "startup/launch_mode.h"
#include "startup/self_check.h"

namespace korvane {
namespace {

void print_error(const std::string& text) {
  const std::string line = "korvane: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

Result<std::filesystem::path> current_folder() {
  // With a null buffer getcwd allocates the text itself, hence the `free` deleter.
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return Result<std::filesystem::path>::failure(std::strerror(errno));
  return std::filesystem::path(cwd.get());
}

int detach(const std::filesystem::path& folder) {
  auto executable = current_executable();
  // A failed lookup is passed on as a failed result, so both kinds of failure are reported in one
  // place.
  const Result<std::filesystem::path> program =
      executable ? executable : Result<std::filesystem::path>::failure(current_exe_error(executable.error()));
  auto spawned = spawn_detached_gui(program, folder);
  if (spawned) return 0;
  // Opened only after a failure; once the copy has started, this process writes no log.
  auto log = open_log(LaunchOrigin::Terminal);
  return report_detach_failure(spawned, log ? &*log : nullptr);
}

}  // namespace

int start_process(const std::vector<std::string>& argv, const GuiEntry& run_gui,
                  const std::vector<std::string>& environment_changes) {
  if (auto checked = run_self_check_when_asked()) return *checked;
  const CommandLineOutcome outcome = parse_command_line(argv);
  if (std::holds_alternative<UsageError>(outcome)) return 2;
  if (std::holds_alternative<CliInvocation>(outcome)) return 1;

  auto cwd = current_folder();
  if (!cwd) {
    print_error("diretório corrente inacessível: " + cwd.error());
    return 2;
  }
  const bool terminal = is_terminal_any();
  const std::optional<std::string> folder_text = folder_arg(argv);
  std::optional<std::filesystem::path> folder;
  // With neither a folder argument nor a terminal, `folder` stays empty and the application opens
  // without a project.
  if (folder_text || terminal) {
    auto resolved = resolve_folder(folder_text, *cwd);
    if (!resolved) {
      print_error(resolved.error());
      return 2;
    }
    folder = *resolved;
  }

  // Called once and its answer kept: it removes the variable, so a second call would answer false.
  const bool detached = take_detached_flag();
  const LaunchOrigin origin = decide_launch_origin(detached);
  if (is_terminal_any() && !detached && folder) {
    for (const auto& change : environment_changes) print_error(change);
    return detach(*folder);
  }

  // Precedes the change lines so that they can reach the log. A log that cannot be opened does not
  // stop the launch.
  if (auto log = open_log(origin)) install_app_log(std::move(*log));
  for (const auto& change : environment_changes) app_log("[korvane] " + change);
  install_crash_handler();
  // Writing to a pipe or socket whose reader has gone now fails with EPIPE instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  mark_main_thread();
  return run_gui(folder);
}

}  // namespace korvane
