#pragma once
// The installed program's side of an update: a new version confirms itself once its window has
// shown its first page, telling the process that installed it (which waits for that word, see
// restart.h) and discarding the previous version kept beside it; one that cannot start puts the
// previous version back and starts it. Every start of an unconfirmed version is recorded beside
// it (previous_installation.h), so that the way back does not depend on the installing process:
// a later start that finds an earlier one gone without confirming goes back itself.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/process_restart.h"
#include "shell/app_handle.h"
#include "updater/update_lock.h"

namespace korvane {

// The variable that names the descriptor on which a program started after an update says that
// it has started.
inline constexpr const char* kStartConfirmationVariable = "KORVANE_START_CONFIRMATION_FD";

// How long a start of an unconfirmed version waits for the installation's update lock: the
// process that installed it holds it for as long as it waits for its new version's word.
inline constexpr std::chrono::seconds kSettlingLimit{90};

// This program as installed: its folder, the name of its executable there, its version, how it
// replaces itself with another program, and whether the process that installed it started it
// and waits for its word.
struct InstalledProgram {
  std::filesystem::path folder;
  std::string name;
  std::string version;
  ProgramExec exec = exec_with_own_arguments;
  bool started_by_installer = false;

  std::filesystem::path program() const { return folder / name; }
};

// The desktop program: the running executable's folder, the configured name and version.
InstalledProgram this_installed_program();

// True when an update put this version in place and kept the previous one, and this version
// has not yet confirmed itself.
bool awaits_confirmation(const InstalledProgram& installed);

// Puts back the version kept beside `program`'s folder in place of `not_started`, which an
// update installed there and which did not start, and starts it in place of this process. The
// log names the version that did not start; once the previous version is back, a desktop
// notification names both. When it cannot be put back, the log and the notification say why
// ("não foi possível restaurar a versão {v}: ...") and nothing claims it was. Returns only when
// it could not, after reporting why. `held`: the installation's update lock.
void return_to_previous_version(const std::filesystem::path& program, const ProgramExec& exec,
                                const std::string& not_started, const UpdateLock& held);

// For a real start of the desktop program, before anything else: clears a record left by an
// update that never exchanged the folders (unswapped_update.h); when this version awaits
// confirmation, records this start. A start that its installer did not make first looks at the
// earlier ones: when one of them has ended without confirming, the version did not start, and
// the answer is the update lock under which to go back (return_to_previous_version). Failures
// are logged and the start goes on.
std::optional<UpdateLock> settle_unconfirmed_start(const InstalledProgram& installed);

// For a start that found the single-instance place held by a process that does not answer: when
// this version awaits confirmation and that process (`holder`) is a recorded start of it that
// still runs `confirmation_limit` after it started (as long as its installer would have waited
// for its word; until then this waits, and a start that confirms meanwhile is left alone), it is
// that version's start hung before its window, and the installer that would have ended it is gone
// (else it holds the update lock, and this waits for it to settle). Ends that process, with its
// process group when it leads one, and answers the update lock under which to go back
// (return_to_previous_version). None, changing nothing, otherwise.
std::optional<UpdateLock> end_hung_unconfirmed_start(const InstalledProgram& installed, std::optional<std::int64_t> holder,
                                                     std::chrono::milliseconds confirmation_limit);

// Runs the set-up sequence. When it fails and this version awaits confirmation, the previous
// version is put back and started (leave_unconfirmed_update). Answers whether set-up ended.
bool set_up_installed_program(AppHandle& app, const std::optional<std::filesystem::path>& folder,
                              const InstalledProgram& installed);

// For a start that failed: when this version awaits confirmation, puts the previous version back
// and starts it; otherwise, or when that fails, answers. A start made by the process that
// installed it leaves that to the installer, which waits for it to end, or, should the installer
// be gone, to the next start.
void leave_unconfirmed_update(const InstalledProgram& installed);

// The desktop program's word that it has started, said once its window has shown its first page.
class StartConfirmation {
 public:
  // `channel`: the descriptor the process that started this one waits on, if any.
  StartConfirmation(InstalledProgram installed, std::optional<int> channel)
      : installed_(std::move(installed)), channel_(channel) {}

  // The first time only: says so on the channel, and confirms an update that put this version
  // in place by discarding the previous version under the installation's update lock, which the
  // installer lets go of once it has the word (a failure is logged).
  void confirm();

 private:
  std::mutex mutex_;
  InstalledProgram installed_;
  std::optional<int> channel_;
  bool confirmed_ = false;
};

}  // namespace korvane
