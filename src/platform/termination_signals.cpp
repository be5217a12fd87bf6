#include "platform/termination_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/threads.h"

namespace korvane {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Where the handler reports; -1 while no object listens.
std::atomic<int> g_signalled_fd{-1};
struct sigaction g_earlier[3];

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kSignals) sigaddset(&set, signal_number);
  return set;
}

void on_signal(int) {
  const int saved_errno = errno;
  const int fd = g_signalled_fd.load();
  const std::uint64_t one = 1;
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
  }
  errno = saved_errno;
}

}  // namespace

void TerminationSignals::block() {
  const sigset_t set = termination_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(std::function<void()> handler)
    : handler_(std::move(handler)), signalled_fd_(eventfd(0, EFD_CLOEXEC)), wake_fd_(eventfd(0, EFD_CLOEXEC)) {
  g_signalled_fd.store(signalled_fd_);
  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_earlier[i]);

  thread_ = std::thread([this] {
    set_thread_name("korvane-signals");
    const sigset_t set = termination_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    for (;;) {
      pollfd fds[2] = {{signalled_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      std::uint64_t count = 0;
      if (read(signalled_fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) continue;
      for (std::uint64_t i = 0; i < count; ++i) handler_();
    }
  });
}

TerminationSignals::~TerminationSignals() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
  thread_.join();
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_earlier[i], nullptr);
  g_signalled_fd.store(-1);
  close(wake_fd_);
  close(signalled_fd_);
}

}  // namespace korvane
