#pragma once
// Starting child programs, the one way this program creates processes (git, the core, players).
//
// Every child:
// - runs in a process group of its own, so that it and everything it starts can be stopped
//   together (`kill_group`);
// - receives only its three standard streams: every other descriptor is closed in the child,
//   and the pipes kept here are close-on-exec, so no child inherits another child's pipe;
// - starts with an empty signal mask and default handlers for the signals this program ignores
//   or handles (SIGPIPE among them);
// - is always reaped: a `ChildProcess` that goes away while its child runs kills the group
//   and waits for the child.
// Arguments travel as a vector, never through a shell.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace korvane {

enum class StdioMode {
  Null,     // connected to /dev/null (reading gives end of file at once)
  Pipe,     // a pipe whose other end this process holds
  Inherit,  // this process's own stream
};

struct ChildSpec {
  std::string program;             // a bare name is looked for along this process's PATH (`find_executable`)
  std::vector<std::string> args;   // the arguments after the program name
  std::string cwd;                 // the child's working folder; empty: this process's
  // Variables set for the child on top of (or in place of) the inherited environment.
  std::vector<std::pair<std::string, std::string>> env;
  StdioMode stdin_mode = StdioMode::Null;
  StdioMode stdout_mode = StdioMode::Pipe;
  StdioMode stderr_mode = StdioMode::Pipe;
};

// How a child ended.
struct ExitStatus {
  int code = 0;    // the exit code, when `signal` is 0
  int signal = 0;  // the signal that ended the child, or 0 when it exited

  bool success() const { return signal == 0 && code == 0; }
};

// How a child ended, from the status waitpid gave.
ExitStatus from_wait_status(int raw);

// "exit code: N", or "signal: N (SIGNAME)" for a child ended by a signal.
std::string describe_exit(const ExitStatus& status);

// One started child. Move-only; owns the child's pipes and its reaping.
class ChildProcess {
 public:
  // Starts the child. Throws std::system_error with the operating system's error when it
  // cannot start (program not found, working folder missing, no permission).
  static ChildProcess start(const ChildSpec& spec);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // kills the group and reaps the child when it was not reaped yet

  pid_t pid() const { return pid_; }
  // This side of each piped stream, -1 when that stream is not piped (or was released).
  int stdin_fd() const { return stdin_fd_; }
  int stdout_fd() const { return stdout_fd_; }
  int stderr_fd() const { return stderr_fd_; }
  // Closes this side of a pipe (for example stdin, to send end of file).
  void close_stdin();
  void close_stdout();
  void close_stderr();
  // A descriptor that polls readable once the child has ended (a pidfd), or -1 where the
  // kernel offers none; then callers poll `try_wait` on a short period instead.
  int exit_fd() const { return exit_fd_; }

  // The status when the child has ended (reaping it), else none. Never blocks.
  std::optional<ExitStatus> try_wait();
  // Waits for the child to end and reaps it. Answers the known status when already reaped.
  ExitStatus wait();
  // Sends `signal` to the child's whole process group, as long as the child is not reaped.
  void kill_group(int signal);
  bool reaped() const { return status_.has_value(); }

 private:
  ChildProcess() = default;
  void release();

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  int exit_fd_ = -1;
  std::optional<ExitStatus> status_;
};

// The whole output of a finished child.
struct CapturedRun {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  ExitStatus status;
  bool timed_out = false;  // the limit passed: the group was killed and `out`/`err` are partial
};

// Starts `spec` with standard output and standard error piped and reads both together until
// the child ends (neither pipe can fill and stall it). With a limit, a child still running
// when it passes is killed with its whole group and reaped; the answer is then `timed_out`.
// Throws std::system_error when the child cannot start.
CapturedRun run_captured(ChildSpec spec, std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace korvane
