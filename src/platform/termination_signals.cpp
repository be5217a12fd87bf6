/*
 * Turns termination signals into ordinary calls on a dedicated thread. The signal handler just
 * adds 1 to an eventfd, and the thread polls that counter together with a second eventfd that the
 * destructor uses to stop it. The counter is global, so signals taken after `catch_early` add up
 * there until an object starts reading.
 */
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

// `g_earlier` and both loops count on three entries here; slot i holds the earlier handling of
// signal i.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Counts the signals taken until the thread reads them; -1 while the handler is not installed.
std::atomic<int> g_signalled_fd{-1};
// Changed only on the main thread.
bool g_installed = false;
struct sigaction g_earlier[3];

void on_signal(int) {
  // The interrupted code may be about to read errno, which the write below can change.
  const int saved_errno = errno;
  const int fd = g_signalled_fd.load();
  const std::uint64_t one = 1;
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
  }
  errno = saved_errno;
}

void install() {
  if (g_installed) return;
  // Stored before the handlers are set: a signal in between would find -1 and be lost.
  g_signalled_fd.store(eventfd(0, EFD_CLOEXEC));
  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_earlier[i]);
  g_installed = true;
}

void uninstall() {
  if (!g_installed) return;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_earlier[i], nullptr);
  if (const int fd = g_signalled_fd.exchange(-1); fd >= 0) close(fd);
  g_installed = false;
}

}  // namespace

void TerminationSignals::catch_early() { install(); }

TerminationSignals::TerminationSignals(std::function<void()> handler)
    : handler_(std::move(handler)), wake_fd_(eventfd(0, EFD_CLOEXEC)) {
  install();
  signalled_fd_ = g_signalled_fd.load();
  thread_ = std::thread([this] {
    set_thread_name("korvane-signals");
    for (;;) {
      pollfd fds[2] = {{signalled_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Looked at first, so a stop takes precedence over signals still in the counter.
      if (fds[1].revents != 0) return;
      std::uint64_t count = 0;
      if (read(signalled_fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) continue;
      // A read returns the sum and resets it: a SIGTERM and a SIGINT before one read give 2, hence
      // two calls.
      for (std::uint64_t i = 0; i < count; ++i) handler_();
    }
  });
}

TerminationSignals::~TerminationSignals() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
  // The thread must be gone before `uninstall` closes the counter it polls.
  thread_.join();
  uninstall();
  close(wake_fd_);
}

}  // namespace korvane
