#include "pty/terminal_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "pty/pty_registry.h"
#include "pty/terminal.h"
#include "pty/utf8_chunker.h"

namespace korvane {
namespace {

constexpr std::size_t kChunkBytes = 8192;
// Output that is already waiting is read on, up to this much, and passed on as one event: a
// program writing fast then costs the window one event per batch instead of one per read
// (the terminal hands out at most a few kilobytes per read).
constexpr std::size_t kBatchBytes = 64 * 1024;
// How long output that is already on its way is still collected once the process has ended;
// a background process that keeps writing cannot hold the exit event back longer.
constexpr auto kDrainLimit = std::chrono::seconds(1);

enum class ReadOutcome { Data, Empty, Ended };

class OutputStream {
 public:
  explicit OutputStream(Terminal& terminal) : terminal_(terminal) {}

  // Reads what is waiting, up to a batch, and passes on the text it completes.
  ReadOutcome read_chunk() {
    batch_.clear();
    ReadOutcome outcome;
    while ((outcome = read_once()) == ReadOutcome::Data && batch_.size() < kBatchBytes) {
    }
    if (batch_.empty()) return outcome;
    if (auto text = chunker_.push(batch_)) terminal_.events().push(TerminalEvent::data(std::move(*text)));
    return ReadOutcome::Data;  // an end found after data is found again by the next read
  }

  // Reads what is already there, for a bounded time.
  void drain() {
    const auto stop_at = std::chrono::steady_clock::now() + kDrainLimit;
    while (read_chunk() == ReadOutcome::Data && std::chrono::steady_clock::now() < stop_at) {
    }
  }

  void finish() {
    if (auto text = chunker_.finish()) terminal_.events().push(TerminalEvent::data(std::move(*text)));
  }

 private:
  // Reads once, onto the end of the batch.
  ReadOutcome read_once() {
    char buffer[kChunkBytes];
    ssize_t n;
    do n = ::read(terminal_.output_fd(), buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
      batch_.append(buffer, static_cast<std::size_t>(n));
      return ReadOutcome::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadOutcome::Empty;
    return ReadOutcome::Ended;  // end of output, or EIO once every slave side is closed
  }

  Terminal& terminal_;
  Utf8Chunker chunker_;
  std::string batch_;
};

int poll_timeout_ms(HeldEvents& events) {
  if (events.release_if_due()) return -1;
  const auto left = events.release_at() - HeldEvents::Clock::now();
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Follows the terminal until its output ends or its process has ended.
void follow_until_end(Terminal& terminal, OutputStream& output) {
  for (;;) {
    pollfd fds[3] = {
        {terminal.output_fd(), static_cast<short>(POLLIN | (terminal.has_queued_input() ? POLLOUT : 0)), 0},
        {terminal.exit_fd(), POLLIN, 0},
        {terminal.wake_fd(), POLLIN, 0},
    };
    if (poll(fds, 3, poll_timeout_ms(terminal.events())) < 0 && errno != EINTR) return;
    if (fds[2].revents & POLLIN) terminal.clear_wake();
    if (fds[0].revents & POLLOUT) terminal.send_queued_input();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR) && output.read_chunk() == ReadOutcome::Ended) return;
    if (fds[1].revents & POLLIN) {
      output.drain();
      return;
    }
  }
}

}  // namespace

void run_terminal_reader(PtyRegistry& registry, std::uint64_t id, std::shared_ptr<Terminal> terminal) {
  OutputStream output(*terminal);
  follow_until_end(*terminal, output);
  output.finish();
  const int code = terminal->child().wait_exit_code();
  terminal->events().wait_released();
  registry.forget(id, *terminal);
  terminal->events().push(TerminalEvent::exit(code));
}

}  // namespace korvane
