#pragma once
// The application log's record of the core lines the link refused: each one's reason and length,
// never its text (a line may hold anything the assistants read), and at most a few a second, so
// a core that writes garbage cannot flood the log; the ones left out are counted in the next
// record that is written.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

class RefusedLineLog {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(std::string_view)>;

  static constexpr std::uint32_t kPerSecond = 5;

  // Writes through `sink` (the application log when none is given) with the time of `clock`.
  explicit RefusedLineLog(Sink sink = nullptr, Clock clock = nullptr);

  // Records one refused line of `length` bytes; a line dropped while it was still arriving has
  // no known length. Safe from any thread.
  void record(std::string_view reason, std::optional<std::size_t> length);

 private:
  Sink sink_;
  Clock clock_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point window_start_{};
  std::uint32_t written_in_window_ = 0;
  std::uint64_t left_out_ = 0;
};

}  // namespace korvane
