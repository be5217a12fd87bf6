/*
 * Writes a limited number of refusals per window and counts the rest in left_out_. That count goes
 * out with the next written record or through due_count, whichever comes first, and is zeroed
 * under mutex_, so no line is reported twice.
 */
#include "sidecar/refused_line_log.h"

#include "log/app_log.h"
#include "platform/threads.h"

namespace korvane {

namespace {

constexpr auto kWindow = std::chrono::seconds(1);

std::string left_out_note(std::uint64_t count) { return " (" + std::to_string(count) + " outras recusadas fora do log)"; }

}  // namespace

RefusedLineLog::RefusedLineLog(Sink sink, Clock clock)
    : sink_(sink ? std::move(sink) : Sink([](std::string_view message) { app_log(message); })),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      own_timer_(!clock) {}

RefusedLineLog::~RefusedLineLog() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the timer cannot miss it between its check and its wait. The join
    // comes after the release, because the timer needs the lock to leave its wait.
    stopping_ = true;
  }
  count_waits_.notify_all();
  if (timer_.joinable()) timer_.join();
}

// Hands `message` to the sink after the state's lock is let go, before any later record.
void RefusedLineLog::write(std::unique_lock<std::mutex>& lock, const std::string& message) {
  // Taken while the state's lock is still held; otherwise a later record could overtake this one
  // on the way to the sink.
  std::lock_guard in_order(write_mutex_);
  lock.unlock();
  sink_(message);
}

void RefusedLineLog::record(std::string_view reason, std::optional<std::size_t> length) {
  std::unique_lock lock(mutex_);
  const auto now = clock_();
  // The window is fixed, not sliding: seven lines within one second of its start give five records
  // and a count of two. A line exactly one second after the start opens the next window.
  if (written_in_window_ == 0 || now - window_start_ >= kWindow) {
    window_start_ = now;
    written_in_window_ = 0;
  }
  if (written_in_window_ == kPerSecond) {
    if (++left_out_ == 1 && own_timer_) {
      if (!timer_.joinable()) timer_ = std::thread([this] { timer_loop(); });
      count_waits_.notify_all();
    }
    return;
  }
  ++written_in_window_;
  std::string message = "linha do sidecar recusada (" +
                        (length ? std::to_string(*length) + " bytes" : std::string("tamanho desconhecido")) +
                        "): " + std::string(reason);
  if (left_out_ > 0) message += left_out_note(left_out_);
  left_out_ = 0;
  write(lock, message);
}

// The record of the lines left out in a second that is over; takes them out of the count.
std::optional<std::string> RefusedLineLog::due_count() {
  if (left_out_ == 0 || clock_() - window_start_ < kWindow) return std::nullopt;
  std::string message = "linhas do sidecar recusadas" + left_out_note(left_out_);
  left_out_ = 0;
  return message;
}

void RefusedLineLog::flush_due() {
  std::unique_lock lock(mutex_);
  if (auto message = due_count()) write(lock, *message);
}

void RefusedLineLog::timer_loop() {
  set_thread_name("korvane-refused");
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (left_out_ == 0) {
      count_waits_.wait(lock);
    } else if (auto message = due_count()) {
      write(lock, *message);
      // write comes back with the lock released, and the loop's checks need it held.
      lock.lock();
    } else {
      // The wait may end early, or a new window may have begun meanwhile, so the loop checks count
      // and clock again.
      count_waits_.wait_until(lock, window_start_ + kWindow);
    }
  }
}

}  // namespace korvane
