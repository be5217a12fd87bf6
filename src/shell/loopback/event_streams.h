#pragma once
// The open Server-Sent Events streams of the loopback host, one per connected page, each bound
// to a window label. Events are queued per stream in the order they were published.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class EventStreams {
 public:
  struct Stream {
    std::string label;
    std::deque<std::string> frames;
  };

  // Opens a stream for `label`; its first frame is a comment, so the page knows it is connected.
  std::shared_ptr<Stream> open(const std::string& label);
  void close(const std::shared_ptr<Stream>& stream);

  // Queues the event on every open stream of `label`, or of every label when none is given.
  void publish(const std::optional<std::string>& label, const std::string& name, const std::string& payload_json);

  // The frames queued for `stream`, waiting up to `timeout` for one (empty text on time-out);
  // nothing once the streams are shut down.
  std::optional<std::string> next(Stream& stream, std::chrono::milliseconds timeout);

  // Ends every stream; later opens end at once.
  void shut_down();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<Stream>> streams_;
  bool shut_down_ = false;
};

}  // namespace korvane
