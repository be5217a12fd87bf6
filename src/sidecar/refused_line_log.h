#pragma once
// The application log's record of the core lines the link refused: each one's reason and length,
// never its text (a line may hold anything the assistants read), and at most a few a second, so
// a core that writes garbage cannot flood the log. The ones left out are counted in the next
// record that is written, or in a record of their own once the second they came in is over.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace korvane {

class RefusedLineLog {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(std::string_view)>;

  static constexpr std::uint32_t kPerSecond = 5;

  // Writes through `sink` (the application log when none is given). On the steady clock (no
  // `clock` given) a thread of the log's own writes the count of the lines left out once their
  // second is over; a log given its own clock leaves that to calls of `flush_due`.
  explicit RefusedLineLog(Sink sink = nullptr, Clock clock = nullptr);
  ~RefusedLineLog();
  RefusedLineLog(const RefusedLineLog&) = delete;
  RefusedLineLog& operator=(const RefusedLineLog&) = delete;

  // Records one refused line of `length` bytes; a line dropped while it was still arriving has
  // no known length. Safe from any thread.
  void record(std::string_view reason, std::optional<std::size_t> length);

  // Writes the count of the lines left out when the second they were left out in is over;
  // nothing otherwise.
  void flush_due();

 private:
  void write(std::unique_lock<std::mutex>& lock, const std::string& message);
  std::optional<std::string> due_count();
  void timer_loop();

  Sink sink_;
  Clock clock_;
  const bool own_timer_;
  std::mutex mutex_;
  std::mutex write_mutex_;  // keeps the records in the log in the order they were made
  std::chrono::steady_clock::time_point window_start_{};
  std::uint32_t written_in_window_ = 0;
  std::uint64_t left_out_ = 0;
  std::condition_variable count_waits_;
  bool stopping_ = false;
  std::thread timer_;  // started with the first line left out
};

}  // namespace korvane
