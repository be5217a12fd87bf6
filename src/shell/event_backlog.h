#pragma once
// The events that wait for one page, oldest first: in memory while they fit in its bound, then in
// a spill file of their own (read back in order as the page takes them), so a page that is slow
// to take its events costs disk, not memory, and stops nobody else. When the spill cannot be
// made or written, what follows stays in memory past the bound; the producer then waits for it.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/event_spill.h"

namespace korvane {

class EventBacklog {
 public:
  // Keeps up to `bound` bytes in memory and spills into a file made in `spill_parent` (the
  // system's temporary folder when it is empty).
  EventBacklog(std::size_t bound, std::filesystem::path spill_parent) : bound_(bound), spill_parent_(std::move(spill_parent)) {}

  // Appends one event; `held` counts bytes of this page's that are still in memory elsewhere (a
  // batch the page has not finished) against the bound.
  void push(std::string_view text, bool at_once, std::size_t held = 0);

  // Takes the next event when its text fits in `room` bytes (or whatever its size, when `any_size`).
  std::optional<EventSpill::Event> pop(std::size_t room, bool any_size);

  bool empty() const;
  bool any_at_once() const;
  // The bytes of the events held in memory, and of those in the spill file.
  std::size_t memory_bytes() const { return memory_bytes_; }
  std::size_t spilled_bytes() const { return spill_ ? spill_->bytes() : 0; }

  // No room is left: the spill holds more than `spill_bound`, or, once the spill failed, memory
  // (with `held`) holds more than the bound.
  bool full(std::size_t spill_bound, std::size_t held = 0) const;

 private:
  bool spilling() const { return spill_ && !spill_->empty(); }
  bool spill(std::string_view text, bool at_once);
  void spill_unreadable();

  const std::size_t bound_;
  const std::filesystem::path spill_parent_;
  std::deque<EventSpill::Event> memory_;       // older than everything in the spill
  std::unique_ptr<EventSpill> spill_;
  std::deque<EventSpill::Event> after_spill_;  // came after the spill refused an event
  bool spill_failed_ = false;
  std::size_t memory_bytes_ = 0;  // of `memory_` and `after_spill_`
  std::size_t memory_at_once_ = 0;
};

}  // namespace korvane
