#pragma once
// Slicing one fuzz input into the several values a reader takes: small numbers that steer the
// target, texts up to a separator, and the rest.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }

  // The next byte (0 once the input is used up).
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }

  // The text before the next `separator` (which is consumed), or everything left.
  std::string_view until(char separator) {
    const std::size_t at = rest_.find(separator);
    const std::string_view text = rest_.substr(0, at);
    rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + 1);
    return text;
  }

  std::string_view rest() {
    const std::string_view all = rest_;
    rest_ = {};
    return all;
  }

 private:
  std::string_view rest_;
};

// The pieces of `text` between `separator` bytes, empty ones kept.
inline std::vector<std::string> split_all(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// Aborts the run (a finding) when a property the reader promises does not hold.
#define KORVANE_FUZZ_CHECK(condition)                                                   \
  do {                                                                                  \
    if (!(condition)) ::korvane::fuzz::property_failed(#condition, __FILE__, __LINE__); \
  } while (false)

[[noreturn]] void property_failed(const char* condition, const char* file, int line);

}  // namespace korvane::fuzz
