#pragma once
// One started core process: its child handle, a writer thread that feeds its standard input
// from a queue (so a caller never blocks on a core that stops reading), and the pump that
// delivers what it writes until it ends.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/child_process.h"

namespace korvane {

// What the pump hands over, in the order it happened.
struct CoreOutput {
  std::function<void(std::string_view)> stdout_bytes;
  std::function<void(std::string_view)> stderr_bytes;
  std::function<void(const std::string&)> read_error;
};

class CoreConnection {
 public:
  // Starts the child (throws std::system_error when it cannot start) and its writer thread.
  static std::shared_ptr<CoreConnection> start(const ChildSpec& spec);
  ~CoreConnection();  // stops the writer; kills and reaps the child when it still runs
  CoreConnection(const CoreConnection&) = delete;
  CoreConnection& operator=(const CoreConnection&) = delete;

  // Queues bytes for the core's standard input, in call order. Answers an error text when an
  // earlier write already failed or the queue holds more than its cap (a core that stopped
  // reading); the bytes are then not queued.
  std::optional<std::string> write(std::string bytes);

  // How long the core has taken none of the input that waits for it, queued here or unread in
  // its pipe; zero while none waits or while the core keeps taking it. Once the input is being
  // closed, zero.
  std::chrono::steady_clock::duration input_stalled_for();

  // Writes what is queued and then `last_line` to the core's input on the calling thread, within
  // `limit`, closes the input and gives the core at most `limit` more to end by itself. A write
  // the writer thread is stuck in (a core that stopped reading) for all of `limit` leaves the
  // input as it is. Nothing can be written afterwards.
  void close_input(std::string last_line, std::chrono::milliseconds limit);

  // Kills the core's whole process group (the core and what it started); never blocks.
  void kill_group();

  // Delivers the core's output until it ends, then reaps it and answers how it ended. Runs on
  // one thread, once.
  ExitStatus pump(const CoreOutput& output);

  pid_t pid() const { return pid_; }

 private:
  explicit CoreConnection(ChildProcess child);
  void writer_loop();
  std::optional<ExitStatus> reap_if_ended();

  static constexpr std::size_t kQueueCap = 64u * 1024 * 1024;

  std::mutex child_mutex_;  // guards reaping against signalling a reaped group
  ChildProcess child_;
  pid_t pid_;
  int stdin_fd_;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::string> queue_;
  std::size_t queued_bytes_ = 0;
  bool writing_ = false;
  std::optional<std::string> write_error_;
  bool stopping_ = false;
  std::atomic<std::uint64_t> written_total_{0};  // bytes the writer put into the pipe
  std::uint64_t taken_seen_ = 0;                 // bytes the core had taken at the last look
  std::chrono::steady_clock::time_point input_moved_{};  // when the core last took input, or none waited
  std::thread writer_;
};

}  // namespace korvane
