/*
 * Carries input to the program through a queue shared by callers of `write` and the reader thread,
 * guarded by one mutex. `write` sends directly while the queue is empty; what does not fit stays
 * queued, and the eventfd wakes the reader to send it once the terminal has room.
 */
#include "pty/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane {

Terminal::Terminal(std::string owner, std::unique_ptr<PtyMaster> master, std::unique_ptr<PtyChild> child, int wake_fd,
                   HeldEvents::Deliver deliver, HeldEvents::Clock::time_point release_at)
    : owner_(std::move(owner)),
      master_(std::move(master)),
      child_(std::move(child)),
      events_(std::move(deliver), release_at),
      wake_fd_(wake_fd) {}

Terminal::~Terminal() { close(wake_fd_); }

std::optional<std::string> Terminal::write(std::string_view data) {
  std::lock_guard lock(input_mutex_);
  const bool was_empty = queued_input_.empty();
  queued_input_.append(data);
  // Earlier bytes are still waiting, so the new ones only join them: the reader sends them in
  // order and needs no second wake.
  if (!was_empty) return std::nullopt;
  if (auto error = send_locked()) {
    queued_input_.clear();
    return error;
  }
  if (!queued_input_.empty()) {
    // The reader may be in a poll that does not ask for writability; the wake makes it look at the
    // queue again.
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
  }
  return std::nullopt;
}

std::optional<std::string> Terminal::send_locked() {
  std::size_t sent = 0;
  while (sent < queued_input_.size()) {
    const ssize_t n = ::write(master_->fd(), queued_input_.data() + sent, queued_input_.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Drops only what was sent. With 10 bytes queued, 6 taken and then a full terminal, the last 4
    // stay at the front.
    queued_input_.erase(0, sent);
    // A write that returns 0 sets no errno, so EIO stands in for it.
    return std::strerror(n < 0 ? errno : EIO);
  }
  queued_input_.erase(0, sent);
  return std::nullopt;
}

std::optional<std::string> Terminal::resize(TerminalSize size) { return master_->resize(size); }

void Terminal::kill() { child_->kill_group(); }

bool Terminal::has_queued_input() {
  std::lock_guard lock(input_mutex_);
  return !queued_input_.empty();
}

void Terminal::send_queued_input() {
  std::lock_guard lock(input_mutex_);
  if (send_locked()) queued_input_.clear();
}

void Terminal::clear_wake() {
  // One read resets the eventfd's counter to zero, however many wakes have added up.
  std::uint64_t count;
  [[maybe_unused]] ssize_t n = ::read(wake_fd_, &count, sizeof count);
}

}  // namespace korvane
