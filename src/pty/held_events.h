#pragma once
// A terminal's events on their way to its window. Until the window shows that it listens
// (its first write or resize for the terminal) or the hold time has passed, events are kept
// in order; then they go out, and every later one goes out at once.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace korvane {

struct TerminalEvent {
  enum class Kind { Data, Exit };
  Kind kind;
  std::string text;  // Data
  int code = 0;      // Exit

  static TerminalEvent data(std::string text) { return {Kind::Data, std::move(text), 0}; }
  static TerminalEvent exit(int code) { return {Kind::Exit, {}, code}; }
};

class HeldEvents {
 public:
  using Clock = std::chrono::steady_clock;
  using Deliver = std::function<void(const TerminalEvent&)>;

  HeldEvents(Deliver deliver, Clock::time_point release_at);

  // Delivers the event now when released, else keeps it.
  void push(TerminalEvent event);
  // Releases: the kept events are delivered in order. Further calls do nothing.
  void release();
  // Releases when the hold time has passed; answers whether released.
  bool release_if_due();
  // Blocks until released by a call or by the hold time, then releases.
  void wait_released();
  Clock::time_point release_at() const { return release_at_; }

 private:
  void release_locked();

  Deliver deliver_;
  const Clock::time_point release_at_;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  std::vector<TerminalEvent> kept_;
};

}  // namespace korvane
