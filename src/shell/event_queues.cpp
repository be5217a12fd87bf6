#include "shell/event_queues.h"

namespace korvane {

void EventQueues::open(const std::string& label) {
  std::lock_guard lock(mutex_);
  queues_.try_emplace(label);
}

void EventQueues::close(const std::string& label) {
  {
    std::lock_guard lock(mutex_);
    queues_.erase(label);
  }
  room_.notify_all();
}

std::vector<std::string> EventQueues::add(const std::optional<std::string>& label, std::string_view text, bool at_once) {
  std::vector<std::string> ready;
  std::lock_guard lock(mutex_);
  if (shut_down_) return ready;
  for (auto& [name, queue] : queues_) {
    if (label && *label != name) continue;
    const bool was_idle = queue.events.empty();
    queue.events.push_back(Event{std::string(text), at_once});
    if (at_once) ++queue.at_once;
    queue.bytes += text.size();
    if (!queue.out && (was_idle || at_once)) ready.push_back(name);
  }
  return ready;
}

std::optional<EventQueues::Batch> EventQueues::take(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = queues_.find(label);
  if (found == queues_.end()) return std::nullopt;
  Queue& queue = found->second;
  if (queue.out || queue.events.empty()) return std::nullopt;
  Batch batch;
  std::size_t bytes = 0;
  // Whole events, in order; one event larger than a batch goes alone.
  while (!queue.events.empty() && (batch.events.empty() || bytes + queue.events.front().text.size() <= batch_bytes_)) {
    Event& event = queue.events.front();
    bytes += event.text.size();
    if (event.at_once) --queue.at_once;
    batch.events.push_back(std::move(event.text));
    queue.events.pop_front();
  }
  batch.ticket = next_ticket_++;
  queue.out = batch.ticket;
  queue.out_bytes = bytes;
  return batch;
}

void EventQueues::taken(const std::string& label, std::uint64_t ticket) {
  {
    std::lock_guard lock(mutex_);
    auto found = queues_.find(label);
    if (found == queues_.end() || found->second.out != ticket) return;
    Queue& queue = found->second;
    queue.bytes -= queue.out_bytes;
    queue.out_bytes = 0;
    queue.out.reset();
  }
  room_.notify_all();
}

bool EventQueues::waiting(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = queues_.find(label);
  return found != queues_.end() && !found->second.events.empty();
}

bool EventQueues::waiting_at_once(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = queues_.find(label);
  return found != queues_.end() && found->second.at_once > 0;
}

bool EventQueues::over_bound() const {
  for (const auto& [name, queue] : queues_)
    if (queue.bytes > bound_) return true;
  return false;
}

void EventQueues::wait_for_room() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return shut_down_ || !over_bound(); });
}

void EventQueues::shut_down() {
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    queues_.clear();
  }
  room_.notify_all();
}

std::size_t EventQueues::bytes(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = queues_.find(label);
  return found == queues_.end() ? 0 : found->second.bytes;
}

}  // namespace korvane
