/*
 * Fans published events out to one queue per page and hands each connection its share as
 * ready-made text. One mutex guards the stream list, the backlogs and the shutdown flag. Readers
 * in next() and producers in wait_for_room() sleep on the same condition variable, so a wake-up
 * goes to all of them and each rechecks its own condition.
 */
#include "shell/loopback/event_streams.h"

#include <algorithm>

namespace korvane {

std::shared_ptr<EventStreams::Stream> EventStreams::open(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto stream = std::make_shared<Stream>(label, bound_, spill_parent_);
  stream->frames.push(": connected\n\n", false);
  streams_.push_back(stream);
  return stream;
}

void EventStreams::close(const std::shared_ptr<Stream>& stream) {
  {
    std::lock_guard lock(mutex_);
    streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
  }
  changed_.notify_all();
}

void EventStreams::publish(const std::optional<std::string>& label, const std::string& name,
                           const std::string& payload_json) {
  const std::string frame = "event: " + name + "\ndata: " + payload_json + "\n\n";
  {
    std::lock_guard lock(mutex_);
    for (auto& stream : streams_)
      if (!label || stream->label == *label) stream->frames.push(frame, false);
  }
  changed_.notify_all();
}

std::optional<std::string> EventStreams::next(Stream& stream, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return shut_down_ || !stream.frames.empty(); });
  if (shut_down_) return std::nullopt;
  // Each pop is given what is left of `bound_`, clamped so the unsigned subtraction cannot wrap:
  // with a bound of 100 and 130 bytes gathered it gets 0, not a huge number.
  std::string frames;
  while (auto frame = stream.frames.pop(bound_ - std::min(frames.size(), bound_), frames.empty())) frames += frame->text;
  lock.unlock();
  changed_.notify_all();
  return frames;
}

void EventStreams::wait_for_room() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    return shut_down_ ||
           std::none_of(streams_.begin(), streams_.end(), [&](const auto& s) { return s->frames.full(spill_bound_); });
  });
}

void EventStreams::shut_down() {
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
  }
  changed_.notify_all();
}

}  // namespace korvane
