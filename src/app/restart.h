#pragma once
// Restarting the program after an update: the main loop quits, the whole exit path runs, the
// windows go, and then the installed `korvane` starts with the same arguments while this process
// waits until it says it has started (update_confirmation.h).

#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/process_restart.h"
#include "shell/app_handle.h"

namespace korvane {

// Registered at set-up; asked once the exit path has run.
class RestartRequest {
 public:
  explicit RestartRequest(ProgramExec exec = exec_with_own_arguments) : exec_(std::move(exec)) {}

  void request(std::filesystem::path program);
  // The program to start, none when no restart was asked for.
  std::optional<std::filesystem::path> program() const;
  const ProgramExec& exec() const { return exec_; }

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> program_;
  ProgramExec exec_;
};

// Records the restart into `program` and ends the main loop (from any thread).
void request_restart(AppHandle& app, const std::filesystem::path& program);

// A restart asked for: the installed program, and how this process is replaced by the
// previous version when the new one does not start.
struct Restart {
  std::filesystem::path program;
  ProgramExec exec;
};

// The restart asked for, none when there was none.
std::optional<Restart> requested_restart(AppHandle& app);

// After the exit path, with the windows gone and the single-instance claim released: starts
// the installed program with this process's arguments and waits until it says it has started,
// then answers true (this process then ends and the new one runs on). When it ends before that
// while the update that put it in place still awaits its confirmation, or cannot be started at
// all, the version kept beside it is put back and started in place of this process, with a
// notice naming the version that did not start. Every failure is reported; the answer is false
// when no program could be started.
bool restart_into_installed_program(const Restart& restart);

}  // namespace korvane
