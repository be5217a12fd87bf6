#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/process_session.h"

namespace korvane {
namespace {

std::string system_message(int error) { return std::strerror(error); }

// The shell's own group, and the jobs a shell with job control moved into groups of their own:
// a shell killed outright never hangs them up, so they would outlive their terminal. Only while
// the shell is not reaped, so that its id still names its group and session.
void kill_terminal_processes(pid_t shell) {
  kill(-shell, SIGKILL);
  kill_session(shell);
}

winsize to_winsize(TerminalSize size) {
  winsize ws{};
  ws.ws_row = size.rows;
  ws.ws_col = size.cols;
  return ws;
}

std::vector<char*> c_array(const std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (const auto& item : items) out.push_back(const_cast<char*>(item.c_str()));
  out.push_back(nullptr);
  return out;
}

// What the child tells the parent through the error pipe when it cannot run the program.
struct ChildFailure {
  int error;
};

// The kernel's own sigaction layout. The C library's sigaction refuses the two real-time signals
// it keeps for itself, yet a parent that ignores them would pass that on to the terminal's
// program, so the reset goes to the system call directly.
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  unsigned long mask;
};

// Async-signal-safe: every signal the kernel knows gets its default action back.
void reset_every_signal_to_default() {
  constexpr int kernel_signal_count = 64;
  const KernelSigaction dfl{SIG_DFL, 0, nullptr, 0};
  for (int sig = 1; sig <= kernel_signal_count; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof dfl.mask);
}

// Runs in the child between fork and exec: only async-signal-safe calls. Never returns.
[[noreturn]] void become_terminal_program(const char* slave_path, const char* cwd, const char* program,
                                          char* const argv[], char* const envp[], bool stdin_from_null,
                                          int error_fd) {
  auto fail = [error_fd](int error) {
    const ChildFailure failure{error};
    [[maybe_unused]] ssize_t n = write(error_fd, &failure, sizeof failure);
    _exit(127);
  };
  if (setsid() < 0) fail(errno);
  const int slave = open(slave_path, O_RDWR);
  if (slave < 0) fail(errno);
  if (ioctl(slave, TIOCSCTTY, 0) < 0) fail(errno);
  for (int stream = 0; stream < 3; ++stream)
    if (dup2(slave, stream) < 0) fail(errno);
  if (slave > 2) close(slave);
  if (stdin_from_null) {
    const int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0) fail(errno);
    if (null > 2) close(null);
  }

  sigset_t empty;
  sigemptyset(&empty);
  sigprocmask(SIG_SETMASK, &empty, nullptr);
  reset_every_signal_to_default();

  if (chdir(cwd) < 0) fail(errno);
  // Every inherited descriptor beyond the standard streams goes at exec; the error pipe stays
  // usable until then.
  if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) < 0) fail(errno);
  execve(program, argv, envp);
  fail(errno);
  _exit(127);
}

int open_pidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

std::optional<std::string> PtyMaster::open(TerminalSize size, std::unique_ptr<PtyMaster>& out) {
  const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return system_message(errno);
  char name[128];
  if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
    const int error = errno;
    close(fd);
    return system_message(error);
  }
  out.reset(new PtyMaster(fd, name));
  if (auto error = out->resize(size)) {
    out.reset();
    return error;
  }
  return std::nullopt;
}

PtyMaster::~PtyMaster() { close(fd_); }

std::optional<std::string> PtyMaster::resize(TerminalSize size) {
  const winsize ws = to_winsize(size);
  if (ioctl(fd_, TIOCSWINSZ, &ws) != 0) return system_message(errno);
  return std::nullopt;
}

std::optional<std::string> PtyChild::spawn(const PtyMaster& master, const PtyLaunch& launch,
                                           std::unique_ptr<PtyChild>& out) {
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) return system_message(errno);
  const std::vector<char*> argv = c_array(launch.argv);
  const std::vector<char*> envp = c_array(launch.env);

  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(error_pipe[0]);
    close(error_pipe[1]);
    return system_message(error);
  }
  if (pid == 0)
    become_terminal_program(master.slave_path().c_str(), launch.cwd.c_str(), launch.program.c_str(), argv.data(),
                            envp.data(), launch.stdin_from_null, error_pipe[1]);

  close(error_pipe[1]);
  ChildFailure failure{};
  ssize_t got;
  do got = read(error_pipe[0], &failure, sizeof failure);
  while (got < 0 && errno == EINTR);
  close(error_pipe[0]);
  if (got > 0) {
    waitpid(pid, nullptr, 0);
    return system_message(failure.error);
  }

  const int pidfd = open_pidfd(pid);
  if (pidfd < 0) {
    const int error = errno;
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return system_message(error);
  }
  out.reset(new PtyChild(pid, pidfd));
  return std::nullopt;
}

PtyChild::~PtyChild() {
  close(pidfd_);
  std::lock_guard lock(reap_mutex_);
  if (!reaped_) {
    kill_terminal_processes(pid_);
    waitpid(pid_, nullptr, 0);
  }
}

void PtyChild::kill_group() {
  std::lock_guard lock(reap_mutex_);
  if (!reaped_) kill_terminal_processes(pid_);
}

int PtyChild::wait_exit_code() {
  // Wait without reaping, so that the group id stays ours for kill_group until the reap,
  // which happens under the lock.
  pollfd ended{pidfd_, POLLIN, 0};
  while (poll(&ended, 1, -1) < 0 && errno == EINTR) {
  }
  int status = 0;
  std::lock_guard lock(reap_mutex_);
  pid_t got;
  do got = waitpid(pid_, &status, 0);
  while (got < 0 && errno == EINTR);
  reaped_ = true;
  if (got != pid_) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace korvane
