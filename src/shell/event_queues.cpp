/*
 * Passes events from producers to pages through per-window queues that share one mutex. `add`
 * answers which windows to hand a batch, `take` builds it and marks it as out, and `taken` with
 * its ticket frees the window for the next. While a batch is out `add` does not name its window,
 * so events that came meanwhile must be looked for with `waiting` or `take` after `taken`.
 */
#include "shell/event_queues.h"

#include <algorithm>

namespace korvane {

void EventQueues::open(const std::string& label) {
  std::lock_guard lock(mutex_);
  queues_.try_emplace(label, bound_, spill_parent_);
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
    // Read before the push, which would make it false for every event.
    const bool was_idle = queue.events.empty();
    queue.events.push(text, at_once, queue.out_bytes);
    if (!queue.out && (was_idle || at_once)) ready.push_back(name);
  }
  return ready;
}

std::optional<EventQueues::Batch> EventQueues::take(const std::string& label) {
  Batch batch;
  {
    std::lock_guard lock(mutex_);
    auto found = queues_.find(label);
    if (found == queues_.end()) return std::nullopt;
    Queue& queue = found->second;
    if (queue.out) return std::nullopt;
    std::size_t bytes = 0;
    // Whole events, in order; one event larger than a batch goes alone.
    while (bytes < batch_bytes_ || batch.events.empty()) {
      // The first event is taken whatever its size, so an oversized one cannot block the queue.
      // Later ones must fit in what is left: with 1 MiB batches and 700 KiB taken, an event over
      // 324 KiB waits for the next batch.
      auto event = queue.events.pop(batch_bytes_ - std::min(bytes, batch_bytes_), batch.events.empty());
      if (!event) break;
      bytes += event->text.size();
      batch.events.push_back(std::move(event->text));
    }
    if (batch.events.empty()) return std::nullopt;
    batch.ticket = next_ticket_++;
    queue.out = batch.ticket;
    queue.out_bytes = bytes;
  }
  room_.notify_all();  // the batch may have taken its events out of a full spill
  return batch;
}

void EventQueues::taken(const std::string& label, std::uint64_t ticket) {
  {
    std::lock_guard lock(mutex_);
    auto found = queues_.find(label);
    // Tickets are not reused, so a late answer from before the window was closed and reopened
    // cannot release the newer batch.
    if (found == queues_.end() || found->second.out != ticket) return;
    found->second.out_bytes = 0;
    found->second.out.reset();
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
  return found != queues_.end() && found->second.events.any_at_once();
}

// The caller holds `mutex_`.
bool EventQueues::over_bound() const {
  for (const auto& [name, queue] : queues_)
    if (queue.events.full(spill_bound_, queue.out_bytes)) return true;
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
    // With the queues gone, `take` answers nothing even for batches already waiting.
    queues_.clear();
  }
  room_.notify_all();
}

std::size_t EventQueues::bytes(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = queues_.find(label);
  return found == queues_.end() ? 0 : found->second.events.memory_bytes() + found->second.out_bytes;
}

std::size_t EventQueues::spilled_bytes(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = queues_.find(label);
  return found == queues_.end() ? 0 : found->second.events.spilled_bytes();
}

}  // namespace korvane
