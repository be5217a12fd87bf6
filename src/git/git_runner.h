#pragma once
// The one place that starts git. git is found along the inherited search path, in absolute
// folders only, and started by that absolute path (`git_executable`), never from the project;
// it runs with an argument vector, never through a shell. Every run gets its own
// process group, standard input from /dev/null and both output streams read together.
//
// Failures are thrown as `GitError`, whose text is the Portuguese message the user reads;
// a non-zero exit code is an ordinary result of `run_git` and `run_git_with_timeout`.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"

namespace korvane {

// A failure of a git operation, carrying the text shown to the user.
class GitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The finished run of one git process.
struct GitOutput {
  std::string out;           // standard output, whole
  std::string err;           // standard error, whole
  std::uint32_t status = 0;  // the exit code; 0 is success (128 + N when signal N ended it)
  int signal = 0;            // the signal that ended git, or 0

  bool ok() const { return status == 0 && signal == 0; }
};

using GitArgs = std::vector<std::string>;

// "git" and the arguments joined with single blanks, unquoted: how messages name a run.
std::string git_label(const GitArgs& args);

// Every run but `run_git_in_background` first waits while a background run holds `dir` and
// counts as Korvane's activity there (see `GitActivity`).

// Runs git in `dir` to completion, without a time limit. Sets GIT_OPTIONAL_LOCKS=0,
// GIT_TERMINAL_PROMPT=0, GIT_PAGER=cat, LC_ALL=C and, when the arguments hold a `--` (paths
// follow it), GIT_LITERAL_PATHSPECS=1 so that a path is always the literal path (never a glob,
// never magic). Throws when git cannot start:
// "não foi possível executar `git …` em `dir`: <system error>", or, when git is on no absolute
// folder of PATH, "… em `dir`: git não encontrado em nenhuma pasta absoluta do PATH".
GitOutput run_git(const std::string& dir, const GitArgs& args);

// `run_git`, and a non-zero exit becomes the error "`git …` falhou (<exit status>): <output>".
GitOutput run_git_checked(const std::string& dir, const GitArgs& args);

// Runs git for network work: as `run_git` but without GIT_OPTIONAL_LOCKS; when git is still
// running `limit_seconds` after its start, its whole process group is killed and reaped and the
// error is "`git …` excedeu o tempo limite (<limit> s) e foi encerrado". Never retries.
GitOutput run_git_with_timeout(const std::string& dir, const GitArgs& args, unsigned limit_seconds);

// Starts git in `dir` to keep running beside this process and answer request after request:
// the environment of `run_git`, standard input and output piped to this side, standard error
// discarded. The caller owns the process (see `ChildProcess`). Throws like `run_git` when git
// cannot start.
ChildProcess start_git(const std::string& dir, const GitArgs& args);

// Runs git for Korvane's own upkeep of a folder that the caller holds (see `GitActivity`): to
// completion like `run_git`, but without GIT_OPTIONAL_LOCKS, so git may take its optional
// locks; never killed, so it never leaves a lock file behind. The run neither waits for the
// hold nor counts as Korvane's activity in the folder.
GitOutput run_git_in_background(const std::string& dir, const GitArgs& args);

// Standard output and standard error, each decoded and trimmed, joined by a line feed when
// both hold text; the one that holds text; or the empty text.
std::string git_failure_output(const GitOutput& output);

// "exit code: N" (N in lower-case hexadecimal with 0x when its highest bit is set), or the
// signal that ended git.
std::string exit_status_text(const GitOutput& output);

// "`<command_line>` falhou (<exit status>): <output>", the shape of every exit failure; when git
// failed on a leftover .git/index.lock, a sentence saying so comes first (the lock is never
// removed here).
std::string exit_failure_text(std::string_view command_line, const GitOutput& output);

}  // namespace korvane
