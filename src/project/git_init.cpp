/*
 * Runs `git init` in a project folder and turns the outcome into a project or a message for the
 * user. The folder is validated and git located before a process is started, and a system error
 * while running it becomes a failure too.
 */
#include "project/git_init.h"

#include <system_error>

#include "git/git_executable.h"
#include "git/repo_guards.h"
#include "platform/child_process.h"
#include "project/project_path.h"
#include "util/utf8.h"
#include "util/white_space.h"

namespace korvane {
namespace {

std::string exit_text(const ExitStatus& status) {
  return status.signal ? describe_exit(status) : "exit code: " + std::to_string(status.code);
}

// Standard error trimmed, then standard output trimmed after a line feed when both hold text.
std::string failure_detail(const CapturedRun& run) {
  // Repaired before trimming, so that the message is valid UTF-8 whatever git printed. "a\n" on
  // standard error and "b\n" on standard output give "a\nb".
  std::string detail(trim_white_space(repair_utf8(run.err)));
  const std::string out(trim_white_space(repair_utf8(run.out)));
  if (!out.empty()) detail += (detail.empty() ? "" : "\n") + out;
  return detail;
}

}  // namespace

Result<ProjectInfo> init_git_repository(const std::string& path_text) {
  auto canonical = validate_project_path(path_text);
  if (!canonical) return canonical.failure();
  const std::string path = canonical->string();
  auto git = git_executable();
  if (!git) return Failure{"não foi possível executar `git init` em `" + path + "`: git " + git.error()};
  CapturedRun run;
  try {
    run = run_captured(ChildSpec{*git, {"init"}, path});
  } catch (const std::system_error& e) {
    return Failure{"não foi possível executar `git init` em `" + path + "`: " + e.code().message()};
  }
  // A successful exit is not enough: the answer below states that the project has git without
  // looking again, so the repository must be seen here.
  if (!run.status.success() || !has_git(path))
    return Failure{"`git init` falhou em `" + path + "` (" + exit_text(run.status) + "): " + failure_detail(run)};
  return ProjectInfo{path, true};
}

}  // namespace korvane
