#pragma once
// The installed program's side of an update: a new version that has started confirms itself
// by discarding the previous version kept beside it; one that cannot start puts the previous
// version back and starts it.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/process_restart.h"
#include "shell/app_handle.h"

namespace korvane {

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
// has not yet started through its set-up.
bool awaits_confirmation(const InstalledProgram& installed);

// Puts back the version kept beside `program`'s folder and starts it in place of this process.
// Returns only when it could not, after reporting why.
void return_to_previous_version(const std::filesystem::path& program, const ProgramExec& exec);

// Runs the set-up sequence. Once it has ended, an update that put this version in place is
// confirmed and the previous version discarded. When it fails and this version awaits
// confirmation, the previous version is put back and started. Answers whether set-up ended.
bool set_up_installed_program(AppHandle& app, const std::optional<std::filesystem::path>& folder,
                              const InstalledProgram& installed);

// For a start that failed before set-up ran: when this version awaits confirmation, puts the
// previous version back and starts it; otherwise, or when that fails, answers.
void leave_unconfirmed_update(const InstalledProgram& installed);

}  // namespace korvane
