#pragma once
// SIGTERM, SIGINT and SIGHUP as requests to end the program in order. A handler takes them in
// whichever thread the system picks (libraries start threads of their own that let every signal
// through) and wakes one thread of ours, which passes each request on.

#include <functional>
#include <thread>

namespace korvane {

class TerminationSignals {
 public:
  // Blocks the three signals in the calling thread, so that the threads started afterwards
  // inherit the block and their system calls are not interrupted by them. Call on the main
  // thread before any other thread starts.
  static void block();

  // Installs the handler and starts the thread; `handler` runs on that thread once per signal.
  // One object at a time.
  explicit TerminationSignals(std::function<void()> handler);
  // Stops the thread and gives the signals their earlier handling back.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::function<void()> handler_;
  int signalled_fd_;
  int wake_fd_;
  std::thread thread_;
};

}  // namespace korvane
