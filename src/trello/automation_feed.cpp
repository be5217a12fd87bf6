/*
 * Passes events from senders to a reader through a locked queue, and keeps the session marks and
 * the services under mutexes of their own, so holding one does not block the others. Closing is
 * final: it empties the queue, wakes the reader and makes later sends return without queuing.
 */
#include "trello/automation_feed.h"

namespace korvane {

// Takes the marks lock itself, so the caller must not hold a `MarksLock`.
void AutomationFeed::clear_marks() {
  std::lock_guard lock(marks_mutex_);
  marks_.clear();
}

void AutomationFeed::send(AutomationEvent event) {
  {
    std::lock_guard lock(queue_mutex_);
    if (receiver_closed_) return;
    queue_.push_back(std::move(event));
  }
  queue_changed_.notify_one();
}

std::optional<AutomationEvent> AutomationFeed::receive(std::chrono::milliseconds wait) {
  std::unique_lock lock(queue_mutex_);
  if (!queue_changed_.wait_for(lock, wait, [this] { return !queue_.empty() || receiver_closed_; })) return std::nullopt;
  // The wait also ends on closing, when the queue is empty.
  if (queue_.empty()) return std::nullopt;
  AutomationEvent event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

void AutomationFeed::close_receiver() {
  {
    std::lock_guard lock(queue_mutex_);
    receiver_closed_ = true;
    queue_.clear();
  }
  queue_changed_.notify_all();
}

bool AutomationFeed::receiver_closed() const {
  std::lock_guard lock(queue_mutex_);
  return receiver_closed_;
}

void AutomationFeed::set_services(AutomationServices services) {
  std::lock_guard lock(services_mutex_);
  services_ = std::move(services);
}

std::optional<AutomationServices> AutomationFeed::services() const {
  std::lock_guard lock(services_mutex_);
  return services_;
}

}  // namespace korvane
