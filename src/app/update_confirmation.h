#pragma once
// The installed program's side of an update: a new version confirms itself once its window has
// shown its first page, telling the process that installed it (which waits for that word, see
// restart.h) and discarding the previous version kept beside it; one that cannot start puts the
// previous version back and starts it.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/process_restart.h"
#include "shell/app_handle.h"

namespace korvane {

// The variable that names the descriptor on which a program started after an update says that
// it has started.
inline constexpr const char* kStartConfirmationVariable = "KORVANE_START_CONFIRMATION_FD";

// This program as installed: its folder, the name of its executable there, its version, and
// how it replaces itself with another program.
struct InstalledProgram {
  std::filesystem::path folder;
  std::string name;
  std::string version;
  ProgramExec exec = exec_with_own_arguments;

  std::filesystem::path program() const { return folder / name; }
};

// The desktop program: the running executable's folder, the configured name and version.
InstalledProgram this_installed_program();

// True when an update put this version in place and kept the previous one, and this version
// has not yet confirmed itself.
bool awaits_confirmation(const InstalledProgram& installed);

// Tells the user that `version`, put in place by an update, did not start and the previous
// version comes back: a line in the log and a desktop notification naming it.
void report_version_not_started(const std::string& version);

// Puts back the version kept beside `program`'s folder and starts it in place of this process.
// Returns only when it could not, after reporting why.
void return_to_previous_version(const std::filesystem::path& program, const ProgramExec& exec);

// Runs the set-up sequence. When it fails and this version awaits confirmation, the previous
// version is put back and started. Answers whether set-up ended.
bool set_up_installed_program(AppHandle& app, const std::optional<std::filesystem::path>& folder,
                              const InstalledProgram& installed);

// For a start that failed before set-up ran: when this version awaits confirmation, puts the
// previous version back and starts it; otherwise, or when that fails, answers.
void leave_unconfirmed_update(const InstalledProgram& installed);

// The desktop program's word that it has started, said once its window has shown its first page.
class StartConfirmation {
 public:
  // `channel`: the descriptor the process that started this one waits on, if any.
  StartConfirmation(InstalledProgram installed, std::optional<int> channel)
      : installed_(std::move(installed)), channel_(channel) {}

  // The first time only: says so on the channel, and confirms an update that put this version
  // in place by discarding the previous version (a failure is logged).
  void confirm();

 private:
  std::mutex mutex_;
  InstalledProgram installed_;
  std::optional<int> channel_;
  bool confirmed_ = false;
};

}  // namespace korvane
