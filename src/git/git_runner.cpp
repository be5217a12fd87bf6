/*
 * Starts git processes and turns their endings into results or GitError texts. The run functions
 * build their process description through git_spec, where the run kind decides whether git may
 * take optional locks. Calls through run_git and run_git_with_timeout are counted in the folder's
 * activity, while run_git_in_background skips that, since its caller already holds the folder and
 * waiting would never end. The text functions at the end build the message for a non-zero exit.
 */
#include "git/git_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "git/git_activity.h"
#include "git/git_executable.h"
#include "git/git_text.h"
#include "platform/child_process.h"

namespace korvane {
namespace {

// Local runs skip git's optional locks; network and upkeep runs let git take them.
enum class RunKind { Local, Network, Upkeep };

// A missing git is thrown as GitError, which the callers' handlers for system_error let through
// unchanged.
ChildSpec git_spec(const std::string& dir, const GitArgs& args, RunKind kind) {
  auto program = git_executable();
  if (!program) throw GitError("não foi possível executar `" + git_label(args) + "` em `" + dir + "`: git " + program.error());
  ChildSpec spec{.program = std::move(*program), .args = args, .cwd = dir};
  if (kind == RunKind::Local) spec.env.emplace_back("GIT_OPTIONAL_LOCKS", "0");
  spec.env.emplace_back("GIT_TERMINAL_PROMPT", "0");
  spec.env.emplace_back("GIT_PAGER", "cat");
  spec.env.emplace_back("LC_ALL", "C");
  // Paths always follow a `--`; those runs read them literally (never a glob, never magic).
  // Other runs keep git's own pathspec magic, which some commands use inside (the clean step
  // of `stash push --include-untracked` names `:/`).
  if (std::find(args.begin(), args.end(), "--") != args.end()) spec.env.emplace_back("GIT_LITERAL_PATHSPECS", "1");
  return spec;
}

GitOutput to_output(CapturedRun run) {
  // A negative code wraps to a large unsigned value: -1 becomes 4294967295, shown later as
  // 0xffffffff.
  return {std::move(run.out), std::move(run.err), static_cast<std::uint32_t>(run.status.code), run.status.signal};
}

[[noreturn]] void throw_start_failure(const std::string& dir, const GitArgs& args, const std::system_error& e) {
  throw GitError("não foi possível executar `" + git_label(args) + "` em `" + dir + "`: " + e.code().message());
}

}  // namespace

std::string git_label(const GitArgs& args) {
  std::string label = "git";
  for (const auto& arg : args) label += " " + arg;
  return label;
}

GitOutput run_git(const std::string& dir, const GitArgs& args) {
  // Built before the try block, so any wait for a held folder comes before git starts, and leave
  // runs even when the start fails.
  const GitRunScope scope(dir);
  try {
    return to_output(run_captured(git_spec(dir, args, RunKind::Local)));
  } catch (const std::system_error& e) {
    throw_start_failure(dir, args, e);
  }
}

GitOutput run_git_checked(const std::string& dir, const GitArgs& args) {
  GitOutput output = run_git(dir, args);
  if (!output.ok()) throw GitError(exit_failure_text(git_label(args), output));
  return output;
}

GitOutput run_git_with_timeout(const std::string& dir, const GitArgs& args, unsigned limit_seconds) {
  const GitRunScope scope(dir);
  CapturedRun run;
  try {
    run = run_captured(git_spec(dir, args, RunKind::Network), std::chrono::seconds(limit_seconds));
  } catch (const std::system_error& e) {
    throw_start_failure(dir, args, e);
  }
  // Tested before the result is converted, so a killed run is reported as a timeout and not as an
  // ordinary exit.
  if (run.timed_out)
    throw GitError("`" + git_label(args) + "` excedeu o tempo limite (" + std::to_string(limit_seconds) +
                   " s) e foi encerrado");
  return to_output(std::move(run));
}

ChildProcess start_git(const std::string& dir, const GitArgs& args) {
  ChildSpec spec = git_spec(dir, args, RunKind::Local);
  spec.stdin_mode = StdioMode::Pipe;
  // No one on this side reads standard error, so it is discarded; an unread pipe could fill up and
  // block git.
  spec.stderr_mode = StdioMode::Null;
  try {
    return ChildProcess::start(spec);
  } catch (const std::system_error& e) {
    throw_start_failure(dir, args, e);
  }
}

GitOutput run_git_in_background(const std::string& dir, const GitArgs& args) {
  try {
    return to_output(run_captured(git_spec(dir, args, RunKind::Upkeep)));
  } catch (const std::system_error& e) {
    throw_start_failure(dir, args, e);
  }
}

// Standard output counts too, because git reports some failures there, such as merge conflicts.
std::string git_failure_output(const GitOutput& output) {
  const std::string out = decode_trimmed(output.out);
  const std::string err = decode_trimmed(output.err);
  if (!out.empty() && !err.empty()) return out + "\n" + err;
  return out.empty() ? err : out;
}

std::string exit_status_text(const GitOutput& output) {
  // The signal comes first because status then holds 128 + N: signal 9 would otherwise read as
  // exit code 137.
  if (output.signal != 0) return describe_exit(ExitStatus{static_cast<int>(output.status), output.signal});
  // Windows reports crashes as codes with the highest bit set: 3221225786 is easier to recognise
  // as 0xc000013a.
  if (output.status & 0x80000000u) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", output.status);
    return std::string("exit code: ") + hex;
  }
  return "exit code: " + std::to_string(output.status);
}

std::string exit_failure_text(std::string_view command_line, const GitOutput& output) {
  const std::string text = git_failure_output(output);
  // An interrupted git run leaves its index lock behind; say so first. The lock is the
  // user's to remove once no git runs: deleting it here could break a git still at work.
  const bool locked = text.find("index.lock") != std::string::npos && text.find("File exists") != std::string::npos;
  // The English words can be matched because git_spec sets LC_ALL=C, which keeps git's messages
  // untranslated.
  const std::string lock_note =
      locked ? "repositório bloqueado: o arquivo `.git/index.lock` existe (outra operação do git em curso ou interrompida); "
               "remova-o quando nenhum git estiver rodando. "
             : "";
  return lock_note + "`" + std::string(command_line) + "` falhou (" + exit_status_text(output) + "): " + text;
}

}  // namespace korvane
