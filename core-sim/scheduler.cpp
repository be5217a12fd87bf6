/*
 * Keeps actions in a map ordered by due time and sequence number, with one thread that sleeps
 * until the first is due; the destructor stops and joins it, dropping actions that still wait.
 */
#include "scheduler.h"

namespace sim {

Scheduler::Scheduler() : thread_([this] { loop(); }) {}

Scheduler::~Scheduler() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Scheduler::after(int delay_ms, std::function<void()> action) {
  auto due = Clock::now() + std::chrono::milliseconds(delay_ms < 0 ? 0 : delay_ms);
  {
    std::lock_guard lock(mutex_);
    due_.emplace(std::make_pair(due, sequence_++), std::move(action));
  }
  wake_.notify_all();
}

void Scheduler::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = due_.begin();
    if (first->first.first > Clock::now()) {
      wake_.wait_until(lock, first->first.first);
      continue;
    }
    auto action = std::move(first->second);
    due_.erase(first);
    // Unlocked so that the action can call after itself without deadlock.
    lock.unlock();
    action();
    lock.lock();
  }
}

}  // namespace sim
