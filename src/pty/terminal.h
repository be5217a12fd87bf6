#pragma once
// One live terminal: the window that owns it, its pseudo-terminal and child process, the
// queue of input waiting for the program, and its held events. Shared by the registry and
// the terminal's reader thread; the pseudo-terminal closes when both have let go.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pseudo_terminal.h"
#include "pty/held_events.h"

namespace korvane {

class Terminal {
 public:
  // Takes ownership of `wake_fd`, an eventfd that wakes the reader thread for queued input.
  Terminal(std::string owner, std::unique_ptr<PtyMaster> master, std::unique_ptr<PtyChild> child, int wake_fd,
           HeldEvents::Deliver deliver, HeldEvents::Clock::time_point release_at);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const std::string& owner() const { return owner_; }

  // Sends `data` to the program after whatever is still queued; never blocks. What the
  // terminal cannot take now waits in the queue and the reader thread sends it later.
  // Answers the system's message when the terminal refuses input.
  std::optional<std::string> write(std::string_view data);
  std::optional<std::string> resize(TerminalSize size);
  // Kills the program's process group; the outcome is ignored.
  void kill();

  // For the reader thread.
  int output_fd() const { return master_->fd(); }
  int exit_fd() const { return child_->exit_fd(); }
  int wake_fd() const { return wake_fd_; }
  bool has_queued_input();
  // Sends as much queued input as the terminal takes now; on a failure the queue is dropped.
  void send_queued_input();
  void clear_wake();
  PtyChild& child() { return *child_; }
  HeldEvents& events() { return events_; }

 private:
  // Writes from the queue's front until done or the terminal is full. Mutex held.
  std::optional<std::string> send_locked();

  const std::string owner_;
  std::unique_ptr<PtyMaster> master_;
  std::unique_ptr<PtyChild> child_;
  HeldEvents events_;
  int wake_fd_;
  std::mutex input_mutex_;
  std::string queued_input_;
};

}  // namespace korvane
