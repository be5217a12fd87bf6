/*
 * Starts child programs with posix_spawn, tracks them until they are reaped and collects their
 * output. `start` finds the program, records the stream wiring as file actions, spawns, and keeps
 * this side's pipe ends and an exit descriptor in the `ChildProcess`. Waiting, killing and
 * releasing share `status_`: once it is set, the pid is neither waited for nor signalled again.
 * `run_captured` builds on this with a poll loop that drains both pipes, notices the exit and
 * applies the deadline.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "platform/executable_lookup.h"

extern char** environ;

namespace korvane {
namespace {

[[noreturn]] void throw_errno(int error) { throw std::system_error(error, std::generic_category()); }

struct Pipe {
  int read = -1;
  int write = -1;
};

// O_CLOEXEC is set as the pipe is made, so a spawn on another thread cannot inherit an end in
// between. The dup2 done in the child gives the standard stream a copy without that flag.
Pipe make_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw_errno(errno);
  return {fds[0], fds[1]};
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The inherited environment with `overrides` put in place of (or beside) their names.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    // An entry without '=' makes find answer npos, and substr then takes the whole text as the
    // name. Whole names are compared, so overriding HOME leaves HOME_DIR alone.
    const auto name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || key == name;
    if (!replaced) env.emplace_back(text);
  }
  for (const auto& [key, value] : overrides) env.push_back(key + "=" + value);
  return env;
}

// The pointers reach into the strings of `items`, so that vector must stay alive and unchanged
// until the spawn is done. The closing null marks the end of the list for exec.
std::vector<char*> pointers(std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (auto& item : items) out.push_back(item.data());
  out.push_back(nullptr);
  return out;
}

// Closes what it owns unless released: the parent's copies of the child's pipe ends.
struct SpawnResources {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  // Closed in this process once the spawn is over: a write end kept open here would stop the
  // reader of that pipe from ever seeing end of file.
  std::vector<int> child_ends;
  SpawnResources() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnResources() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    for (int& fd : child_ends) close_fd(fd);
  }
};

// Connects the child's stream `target` as `mode` asks; answers this side's pipe end or -1.
int connect_stream(SpawnResources& res, StdioMode mode, int target) {
  switch (mode) {
    case StdioMode::Inherit: return -1;
    case StdioMode::Null:
      posix_spawn_file_actions_addopen(&res.actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
      return -1;
    case StdioMode::Pipe: {
      Pipe pipe = make_pipe();
      // For target 0 the child gets the read end and this side writes; for 1 and 2 it is the
      // reverse.
      const bool child_reads = target == 0;
      res.child_ends.push_back(child_reads ? pipe.read : pipe.write);
      posix_spawn_file_actions_adddup2(&res.actions, res.child_ends.back(), target);
      return child_reads ? pipe.write : pipe.read;
    }
  }
  return -1;
}

void configure_attributes(posix_spawnattr_t& attr) {
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // A signal ignored here would stay ignored across exec. Without this reset a child could go on
  // writing to a closed pipe instead of being ended by SIGPIPE.
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Group 0 asks for a group whose id is the child's own pid, which is what lets `kill_group`
  // signal `-pid_`. The flags below switch on the group, mask and default settings; without them
  // posix_spawn ignores the values.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

int open_exit_fd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

}  // namespace

ExitStatus from_wait_status(int raw) {
  // A signal is folded into the code as 128 plus its number, as shells do: SIGKILL, number 9,
  // gives {137, 9}.
  if (WIFSIGNALED(raw)) return {128 + WTERMSIG(raw), WTERMSIG(raw)};
  return {WEXITSTATUS(raw), 0};
}

std::string describe_exit(const ExitStatus& status) {
  if (status.signal == 0) return "exit code: " + std::to_string(status.code);
  std::string text = "signal: " + std::to_string(status.signal);
  // sigabbrev_np gives the name without its prefix ("KILL" for 9) and null for a number it does
  // not know; the text then keeps the number alone.
  if (const char* name = sigabbrev_np(status.signal)) text += std::string(" (SIG") + name + ")";
  return text;
}

ChildProcess ChildProcess::start(const ChildSpec& spec) {
  // A bare name is found here, never by the C library after the change of folder, which would
  // also look in the child's working folder for an empty or relative entry of PATH.
  std::string program = spec.program;
  if (program.find('/') == std::string::npos) {
    auto found = find_executable(program, process_search_path());
    if (!found) throw_errno(ENOENT);
    program = std::move(*found);
  }
  ChildProcess child;
  SpawnResources res;
  child.stdin_fd_ = connect_stream(res, spec.stdin_mode, 0);
  child.stdout_fd_ = connect_stream(res, spec.stdout_mode, 1);
  child.stderr_fd_ = connect_stream(res, spec.stderr_mode, 2);
  if (!spec.cwd.empty()) posix_spawn_file_actions_addchdir_np(&res.actions, spec.cwd.c_str());
  // File actions run in the child in the order they were added. This one must follow the stream
  // wiring, because it closes the pipe ends that the dup2 steps copy from.
  posix_spawn_file_actions_addclosefrom_np(&res.actions, 3);
  configure_attributes(res.attr);

  // The child sees the name as the caller wrote it in argv[0], even when `program` now holds the
  // absolute path that was found.
  std::vector<std::string> argv_text{spec.program};
  argv_text.insert(argv_text.end(), spec.args.begin(), spec.args.end());
  auto env_text = child_environment(spec.env);
  auto argv = pointers(argv_text);
  auto envp = pointers(env_text);

  const int error = posix_spawn(&child.pid_, program.c_str(), &res.actions, &res.attr, argv.data(), envp.data());
  if (error != 0) {
    // The pid is not meaningful after a failed spawn. Clearing it before the throw keeps
    // `release`, run by the destructor, from killing or waiting for an unrelated process.
    child.pid_ = -1;
    child.status_ = ExitStatus{};
    throw_errno(error);
  }
  // Nothing has reaped the child yet, so its pid still names it here even if it has already ended.
  child.exit_fd_ = open_exit_fd(child.pid_);
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    stdin_fd_ = std::exchange(other.stdin_fd_, -1);
    stdout_fd_ = std::exchange(other.stdout_fd_, -1);
    stderr_fd_ = std::exchange(other.stderr_fd_, -1);
    exit_fd_ = std::exchange(other.exit_fd_, -1);
    // The emptied object gets a status that is set, so `try_wait` and `wait` on it return at once
    // instead of calling waitpid with -1, which would reap any child of this process.
    status_ = std::exchange(other.status_, ExitStatus{});
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
  close_fd(stdin_fd_);
  close_fd(stdout_fd_);
  close_fd(stderr_fd_);
  // Both steps need `pid_`, so they come before it is cleared. SIGKILL goes first because `wait`
  // blocks until the child ends.
  if (pid_ > 0 && !status_) {
    kill_group(SIGKILL);
    wait();
  }
  close_fd(exit_fd_);
  pid_ = -1;
}

void ChildProcess::close_stdin() { close_fd(stdin_fd_); }
void ChildProcess::close_stdout() { close_fd(stdout_fd_); }
void ChildProcess::close_stderr() { close_fd(stderr_fd_); }

std::optional<ExitStatus> ChildProcess::try_wait() {
  if (status_) return status_;
  int raw = 0;
  pid_t got;
  do got = ::waitpid(pid_, &raw, WNOHANG);
  while (got < 0 && errno == EINTR);
  // With WNOHANG waitpid answers 0 while the child still runs; that matches neither branch and
  // leaves `status_` empty.
  if (got == pid_) status_ = from_wait_status(raw);
  else if (got < 0) status_ = ExitStatus{127, 0};  // someone else reaped it: nothing left to wait for
  return status_;
}

ExitStatus ChildProcess::wait() {
  if (status_) return *status_;
  int raw = 0;
  pid_t got;
  do got = ::waitpid(pid_, &raw, 0);
  while (got < 0 && errno == EINTR);
  // When waitpid fails for a reason other than an interruption there is no real status to report,
  // and code 127 stands in, as in `try_wait`.
  status_ = got == pid_ ? from_wait_status(raw) : ExitStatus{127, 0};
  return *status_;
}

void ChildProcess::kill_group(int signal) {
  // Until the child is reaped its pid names its own group, which cannot be reused.
  if (pid_ > 0 && !status_) ::kill(-pid_, signal);
}

namespace {

// Reads what `fd` holds now into `sink`. Answers false at end of file (or a read error).
bool read_available(int fd, std::string& sink) {
  // The loop reads on until the pipe is empty, so `fd` must be non-blocking: on a blocking one,
  // the read after the last byte would wait for more.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

int poll_timeout(std::optional<std::chrono::steady_clock::time_point> deadline, bool can_poll_exit) {
  using namespace std::chrono;
  int timeout = -1;
  if (deadline) {
    // The cast drops fractions, so 0.4 ms left would become 0 and make poll spin; adding 1 rounds
    // it up to 1. A passed deadline is raised to 0, and 90 s left becomes 60000, after which the
    // caller's loop polls again.
    const auto left = duration_cast<milliseconds>(*deadline - steady_clock::now()).count() + 1;
    timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(left, 60'000)));
  }
  // Without an exit descriptor nothing wakes poll when the child ends, so it returns at least
  // every 50 ms: no deadline (-1) gives 50, 200 ms left gives 50, and a timeout of 21 stays 21.
  if (!can_poll_exit) timeout = timeout < 0 ? 50 : std::min(timeout, 50);
  return timeout;
}

}  // namespace

CapturedRun run_captured(ChildSpec spec, std::optional<std::chrono::milliseconds> limit) {
  using clock = std::chrono::steady_clock;
  spec.stdout_mode = StdioMode::Pipe;
  spec.stderr_mode = StdioMode::Pipe;
  // Taken before the spawn, so the time spent starting the child counts against the limit.
  const std::optional<clock::time_point> deadline =
      limit ? std::optional(clock::now() + *limit) : std::nullopt;
  ChildProcess child = ChildProcess::start(spec);
  for (int fd : {child.stdout_fd(), child.stderr_fd()}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

  CapturedRun run;
  auto read_streams = [&](const pollfd* polled) {
    // Any event counts, not only POLLIN: when the writers are gone poll may report just POLLHUP,
    // and the read then finds end of file. A null `polled` tries both streams that are still open.
    if (child.stdout_fd() >= 0 && (!polled || polled[0].revents) && !read_available(child.stdout_fd(), run.out))
      child.close_stdout();
    if (child.stderr_fd() >= 0 && (!polled || polled[1].revents) && !read_available(child.stderr_fd(), run.err))
      child.close_stderr();
  };

  for (;;) {
    // poll skips entries with a negative descriptor and leaves their revents at 0, so closed
    // streams and a missing exit descriptor need no special case.
    pollfd fds[3] = {{child.stdout_fd(), POLLIN, 0}, {child.stderr_fd(), POLLIN, 0}, {child.exit_fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 3, poll_timeout(deadline, child.exit_fd() >= 0));
    if (ready < 0 && errno != EINTR) throw_errno(errno);
    if (ready > 0) read_streams(fds);
    // The exit is checked before the deadline, so a child found ended in the same round as the
    // limit passes is not reported as timed out.
    if ((child.exit_fd() < 0 || fds[2].revents) && child.try_wait()) {
      // The child is gone: what it wrote is in the pipes now. A descendant that still holds
      // them open may go on writing, but that is not the child's output.
      read_streams(nullptr);
      break;
    }
    if (deadline && clock::now() >= *deadline) {
      child.kill_group(SIGKILL);
      child.wait();
      run.timed_out = true;
      break;
    }
  }
  // Both ways out of the loop leave a recorded status, so the optional always holds a value here.
  run.status = *child.try_wait();
  return run;
}

}  // namespace korvane
