#pragma once
// The open Server-Sent Events streams of the loopback host, one per connected page, each bound
// to a window label. Events are queued per stream in the order they were published and handed
// to the connection together; each queue is bounded in bytes for the producers that wait for
// room.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class EventStreams {
 public:
  static constexpr std::size_t kDefaultBound = 8u * 1024 * 1024;

  explicit EventStreams(std::size_t bound = kDefaultBound) : bound_(bound) {}

  struct Stream {
    std::string label;
    std::deque<std::string> frames;
    std::size_t bytes = 0;  // of `frames`
  };

  // Opens a stream for `label`; its first frame is a comment, so the page knows it is connected.
  std::shared_ptr<Stream> open(const std::string& label);
  void close(const std::shared_ptr<Stream>& stream);

  // Queues the event on every open stream of `label`, or of every label when none is given.
  void publish(const std::optional<std::string>& label, const std::string& name, const std::string& payload_json);

  // The frames queued for `stream`, waiting up to `timeout` for one (empty text on time-out);
  // nothing once the streams are shut down.
  std::optional<std::string> next(Stream& stream, std::chrono::milliseconds timeout);

  // Blocks the calling thread while some stream holds more than the bound, until its connection
  // has taken its frames, it closes, or the streams are shut down.
  void wait_for_room();

  // Ends every stream; later opens end at once.
  void shut_down();

 private:
  const std::size_t bound_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<Stream>> streams_;
  bool shut_down_ = false;
};

}  // namespace korvane
