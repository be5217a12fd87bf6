#include "sidecar/refused_line_log.h"

#include "log/app_log.h"

namespace korvane {

RefusedLineLog::RefusedLineLog(Sink sink, Clock clock)
    : sink_(sink ? std::move(sink) : Sink([](std::string_view message) { app_log(message); })),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

void RefusedLineLog::record(std::string_view reason, std::optional<std::size_t> length) {
  std::string message;
  {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    if (written_in_window_ == 0 || now - window_start_ >= std::chrono::seconds(1)) {
      window_start_ = now;
      written_in_window_ = 0;
    }
    if (written_in_window_ == kPerSecond) {
      ++left_out_;
      return;
    }
    ++written_in_window_;
    message = "linha do sidecar recusada (" + (length ? std::to_string(*length) + " bytes" : std::string("tamanho desconhecido")) +
              "): " + std::string(reason);
    if (left_out_ > 0) message += " (" + std::to_string(left_out_) + " outras recusadas fora do log)";
    left_out_ = 0;
  }
  sink_(message);
}

}  // namespace korvane
