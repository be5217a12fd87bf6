#pragma once
// SIGTERM, SIGINT and SIGHUP as requests to end the program in order: they are blocked in every
// thread and taken by one thread of their own, which passes each on to a handler.

#include <functional>
#include <thread>

namespace korvane {

class TerminationSignals {
 public:
  // Blocks the three signals in the calling thread, so that every thread started afterwards
  // inherits the block. Call on the main thread before any other thread starts.
  static void block();

  // Starts the thread that waits for them; `handler` runs on that thread for each one.
  explicit TerminationSignals(std::function<void()> handler);
  // Stops the waiting thread.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::function<void()> handler_;
  std::thread thread_;
  int wake_fd_;
};

}  // namespace korvane
