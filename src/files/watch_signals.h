#pragma once
// The hand-over between a notifier's callback and a watch thread: ticks say "something
// changed", coalesced over a window; stop says the watch is gone. Also the count of running
// watch threads, so the state can wait for them when it goes away.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace korvane {

class WatchSignals {
 public:
  void tick();
  void stop();
  bool stopped() const;

  // Waits for a tick, then lets `window` pass from it so later ticks join the batch. Answers
  // false as soon as the watch is stopped (no event is due then).
  bool wait_batch(std::chrono::milliseconds window);

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool ticked_ = false;
  bool stopped_ = false;
};

// Counts the watch threads still running.
class WatchThreads {
 public:
  void started();
  void ended();
  // Waits until every counted thread has ended, at most `limit`.
  void wait_all(std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  int running_ = 0;
};

}  // namespace korvane
