#pragma once
// The events that wait for a window's page, one queue per window, handed over in batches: at
// most one batch is with a page at a time, and a batch joins whole events up to a size the page
// takes in one short task. What a queue keeps in memory is bounded in bytes, counting the batch the
// page has not finished yet; the events that come while a queue is at its bound wait in order in
// that window's own unnamed spill file, so a page that is slow to take
// its events never holds back another window's. A producer that waits for room stops only while
// some window's spill is past its own bound, or while a queue whose spill could not be written is
// past the memory bound.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/event_backlog.h"

namespace korvane {

class EventQueues {
 public:
  static constexpr std::size_t kDefaultBound = 8u * 1024 * 1024;
  static constexpr std::size_t kDefaultBatchBytes = 1024 * 1024;
  static constexpr std::size_t kDefaultSpillBound = 256u * 1024 * 1024;

  // The spill files are made in `spill_parent` (the system's temporary folder when it is empty).
  explicit EventQueues(std::size_t bound = kDefaultBound, std::size_t batch_bytes = kDefaultBatchBytes,
                       std::size_t spill_bound = kDefaultSpillBound, std::filesystem::path spill_parent = {})
      : bound_(bound), batch_bytes_(batch_bytes), spill_bound_(spill_bound), spill_parent_(std::move(spill_parent)) {}
  EventQueues(const EventQueues&) = delete;
  EventQueues& operator=(const EventQueues&) = delete;

  // A batch handed to a page; `ticket` names it when the page has taken it.
  struct Batch {
    std::vector<std::string> events;  // their texts, in order
    std::uint64_t ticket = 0;
  };

  // Starts or ends the queue of window `label`; ending drops what waits in it and lets waiting
  // producers go on.
  void open(const std::string& label);
  void close(const std::string& label);

  // Appends one event's text to the queue of `label` when it is open, or of every open window.
  // `at_once` marks an event the page needs without waiting for its next frame. Answers the
  // windows whose page should be handed a batch now: those with no batch out and either nothing
  // queued before or this event marked at once.
  std::vector<std::string> add(const std::optional<std::string>& label, std::string_view text, bool at_once);

  // The next batch for `label`, or nothing when a batch is still with its page or nothing waits.
  std::optional<Batch> take(const std::string& label);

  // The page of `label` has run the batch `ticket`: its bytes leave the queue.
  void taken(const std::string& label, std::uint64_t ticket);

  // Whether events wait for `label`, and whether one of them is marked at once.
  bool waiting(const std::string& label);
  bool waiting_at_once(const std::string& label);

  // Blocks the calling thread while some queue has no room left (its spill past the spill bound,
  // or, when it cannot spill, its memory past the bound) until its page has taken enough, its
  // window closes or the queues are shut down. Never call it from the thread that hands batches.
  void wait_for_room();

  // Ends every wait for good; events added afterwards are dropped.
  void shut_down();

  // The bytes a window's queue holds in memory, the batch out included, and in its spill file.
  std::size_t bytes(const std::string& label);
  std::size_t spilled_bytes(const std::string& label);

 private:
  struct Queue {
    Queue(std::size_t bound, const std::filesystem::path& spill_parent) : events(bound, spill_parent) {}
    EventBacklog events;
    std::size_t out_bytes = 0;  // of the batch with the page
    std::optional<std::uint64_t> out;  // the ticket of the batch with the page
  };

  bool over_bound() const;

  const std::size_t bound_;
  const std::size_t batch_bytes_;
  const std::size_t spill_bound_;
  const std::filesystem::path spill_parent_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::map<std::string, Queue> queues_;
  std::uint64_t next_ticket_ = 1;
  bool shut_down_ = false;
};

}  // namespace korvane
