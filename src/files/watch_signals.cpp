/*
 * Passes change ticks and the stop request to a waiting watch thread, and counts running threads
 * for shutdown. Flags change under the mutex before waiters are notified.
 */
#include "files/watch_signals.h"

namespace korvane {

void WatchSignals::tick() {
  {
    std::lock_guard lock(mutex_);
    ticked_ = true;
  }
  wake_.notify_all();
}

void WatchSignals::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

bool WatchSignals::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

bool WatchSignals::wait_batch(std::chrono::milliseconds window) {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return ticked_ || stopped_; });
  if (stopped_) return false;
  // The window is not extended by later ticks: with 500 ms, ticks at 0 and 300 give one batch at
  // about 500. Only a stop cuts it short.
  const auto deadline = std::chrono::steady_clock::now() + window;
  if (wake_.wait_until(lock, deadline, [&] { return stopped_; })) return false;
  ticked_ = false;
  return true;
}

void WatchThreads::started() {
  std::lock_guard lock(mutex_);
  ++running_;
}

void WatchThreads::ended() {
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  done_.notify_all();
}

void WatchThreads::wait_all(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Returns at the limit even if threads still run.
  done_.wait_for(lock, limit, [&] { return running_ == 0; });
}

}  // namespace korvane
