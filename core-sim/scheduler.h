#pragma once
// Timed work of the stand-in core: actions run one at a time on one thread, in the order of
// their due time (ties in the order they were scheduled).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace sim {

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();

  // Runs `action` on the scheduler thread after `delay_ms` milliseconds.
  void after(int delay_ms, std::function<void()> action);

 private:
  void loop();

  using Clock = std::chrono::steady_clock;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> due_;
  std::uint64_t sequence_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace sim
