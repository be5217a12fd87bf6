/*
 * Keeps events until a one-way switch flips, then passes them straight through. The callback runs
 * with the mutex held, so it must not call back into the same object.
 */
#include "pty/held_events.h"

namespace korvane {

HeldEvents::HeldEvents(Deliver deliver, Clock::time_point release_at)
    : deliver_(std::move(deliver)), release_at_(release_at) {}

// Delivery happens under the mutex so that kept events and new ones never overtake each other.
void HeldEvents::push(TerminalEvent event) {
  std::lock_guard lock(mutex_);
  if (released_) deliver_(event);
  else kept_.push_back(std::move(event));
}

void HeldEvents::release() {
  std::lock_guard lock(mutex_);
  release_locked();
}

bool HeldEvents::release_if_due() {
  std::lock_guard lock(mutex_);
  if (!released_ && Clock::now() >= release_at_) release_locked();
  return released_;
}

void HeldEvents::wait_released() {
  std::unique_lock lock(mutex_);
  released_cv_.wait_until(lock, release_at_, [this] { return released_; });
  // After a timeout this call does the release itself; after a release by another thread it does
  // nothing.
  release_locked();
}

void HeldEvents::release_locked() {
  if (released_) return;
  released_ = true;
  for (const auto& event : kept_) deliver_(event);
  kept_.clear();
  released_cv_.notify_all();
}

}  // namespace korvane
