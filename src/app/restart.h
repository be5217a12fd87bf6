#pragma once
// Restarting the program after an update: the main loop quits, the whole exit path runs, and
// then the installed `korvane` replaces this process with the same arguments.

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

// After the exit path: when a restart was asked for, replaces this process with it (never
// returns on success) and otherwise answers true. When the installed program cannot be
// started, the previous version kept beside it is put back and started instead. Every failure
// is reported; the answer is false when no program could be started.
bool restart_if_requested(AppHandle& app);

}  // namespace korvane
