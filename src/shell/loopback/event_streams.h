#pragma once
// The open Server-Sent Events streams of the loopback host, one per connected page, each bound
// to a window label. Events are queued per stream in the order they were published and handed
// to the connection together; what a stream keeps in memory is bounded in bytes, and what comes
// while it is at its bound waits in order in its own spill file, so a page that is slow to read
// holds back no other. A producer that waits for room stops only while some stream's spill is
// past its own bound (or, when it cannot spill, its memory past the bound).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/event_backlog.h"

namespace korvane {

class EventStreams {
 public:
  static constexpr std::size_t kDefaultBound = 8u * 1024 * 1024;
  static constexpr std::size_t kDefaultSpillBound = 256u * 1024 * 1024;

  // The spill files are made in `spill_parent` (the system's temporary folder when it is empty).
  explicit EventStreams(std::size_t bound = kDefaultBound, std::size_t spill_bound = kDefaultSpillBound,
                        std::filesystem::path spill_parent = {})
      : bound_(bound), spill_bound_(spill_bound), spill_parent_(std::move(spill_parent)) {}

  struct Stream {
    Stream(std::string l, std::size_t bound, const std::filesystem::path& spill_parent)
        : label(std::move(l)), frames(bound, spill_parent) {}
    std::string label;
    EventBacklog frames;
  };

  // Opens a stream for `label`; its first frame is a comment, so the page knows it is connected.
  std::shared_ptr<Stream> open(const std::string& label);
  void close(const std::shared_ptr<Stream>& stream);

  // Queues the event on every open stream of `label`, or of every label when none is given.
  void publish(const std::optional<std::string>& label, const std::string& name, const std::string& payload_json);

  // The frames queued for `stream` (those in memory, or as many from its spill as its memory
  // holds), waiting up to `timeout` for one (empty text on time-out); nothing once the streams
  // are shut down.
  std::optional<std::string> next(Stream& stream, std::chrono::milliseconds timeout);

  // Blocks the calling thread while some stream has no room left, until its connection has taken
  // enough of its frames, it closes, or the streams are shut down.
  void wait_for_room();

  // Ends every stream; later opens end at once.
  void shut_down();

 private:
  const std::size_t bound_;
  const std::size_t spill_bound_;
  const std::filesystem::path spill_parent_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<Stream>> streams_;
  bool shut_down_ = false;
};

}  // namespace korvane
