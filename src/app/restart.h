#pragma once
// Restarting the program after an update: the main loop quits, the whole exit path runs, the
// windows go, and then the installed `korvane` starts with the same arguments while this process
// waits, holding the installation's update lock, until it says it has started
// (update_confirmation.h) or a limit passes.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/process_restart.h"
#include "shell/app_handle.h"
#include "updater/update_lock.h"

namespace korvane {

// How long the installed program may take, from its start, to say it has started.
inline constexpr std::chrono::milliseconds kStartConfirmationLimit{60000};

// Registered at set-up; asked once the exit path has run.
class RestartRequest {
 public:
  explicit RestartRequest(ProgramExec exec = exec_with_own_arguments,
                          std::chrono::milliseconds confirmation_limit = kStartConfirmationLimit)
      : exec_(std::move(exec)), confirmation_limit_(confirmation_limit) {}

  void request(std::filesystem::path program);
  // The program to start, none when no restart was asked for.
  std::optional<std::filesystem::path> program() const;
  const ProgramExec& exec() const { return exec_; }
  std::chrono::milliseconds confirmation_limit() const { return confirmation_limit_; }

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> program_;
  ProgramExec exec_;
  std::chrono::milliseconds confirmation_limit_;
};

// Records the restart into `program` and ends the main loop (from any thread).
void request_restart(AppHandle& app, const std::filesystem::path& program);

// A restart asked for: the installed program, how this process is replaced by the previous
// version when the new one does not start, how long the new one may take to say it started,
// and the lock of the update that installed it (none when this process installed nothing).
struct Restart {
  std::filesystem::path program;
  ProgramExec exec;
  std::chrono::milliseconds confirmation_limit = kStartConfirmationLimit;
  std::shared_ptr<UpdateLock> lock;
};

// The restart asked for, with the lock the updater kept; none when there was none.
std::optional<Restart> requested_restart(AppHandle& app);

// After the exit path, with the windows gone and the single-instance claim released: starts
// the installed program with this process's arguments in a process group of its own and waits
// until it says it has started, then lets go of the update lock and answers true (this process
// then ends and the new one runs on). When it ends before that while the update that put it in
// place still awaits its confirmation, does not say it started within the limit (its process
// group is then ended), or cannot be started at all, the version kept beside it is put back and
// started in place of this process, with a notice naming the version that did not start. Every
// failure is reported; the answer is false when no program could be started.
bool restart_into_installed_program(Restart restart);

}  // namespace korvane
