/*
 * Starts a detached copy of the program on a folder and turns a failure into messages and an exit
 * code.
 */
#include "startup/detach.h"

#include <cstdio>

#include "platform/canonical_path.h"
#include "platform/detached_spawn.h"
#include "startup/launch_mode.h"
#include "util/utf8.h"

namespace korvane {

std::string current_exe_error(const std::string& system_error) {
  return "executável corrente indisponível: " + system_error;
}

Result<std::uint32_t> spawn_detached_gui(const Result<std::filesystem::path>& executable,
                                         const std::filesystem::path& folder) {
  if (!executable) return Result<std::uint32_t>::failure(executable.error());
  auto canonical = canonical_path(folder);
  // A folder that cannot be resolved is passed on as given.
  const std::string folder_text = repair_utf8((canonical ? *canonical : folder).string());
  // The variable makes take_detached_flag answer true in the copy, which then runs the application
  // instead of detaching once more.
  auto spawned = spawn_detached(*executable, {"open", folder_text}, {{kDetachedVariable, "1"}});
  if (!spawned)
    return Result<std::uint32_t>::failure("não foi possível iniciar `" + executable->string() + "`: " + spawned.error());
  return spawned;
}

int report_detach_failure(const Result<std::uint32_t>& spawned, const AppLog* log) {
  if (spawned) return 0;
  const std::string line = "korvane: falha ao desacoplar o app do terminal: " + spawned.error() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // The log is optional; without one the failure still reaches standard error and the exit code.
  if (log) app_log_write(*log, "falha ao desacoplar: " + spawned.error());
  return 1;
}

}  // namespace korvane
