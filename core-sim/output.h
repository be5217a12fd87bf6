#pragma once
// The stand-in core's two output streams. Every write goes out whole under one lock, so lines
// written from the reader, the scheduler and flood threads never interleave.

#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sim {

using Json = nlohmann::ordered_json;

class Output {
 public:
  // One compact JSON line followed by a line feed.
  void line(const Json& message);
  // The bytes exactly as given, no line feed added.
  void raw(std::string_view bytes);
  // A line of chatter on standard error.
  void chatter(std::string_view text);

 private:
  std::mutex mutex_;
};

Output& out();

// The current time as ISO-8601 (UTC, seconds) and as whole Unix seconds.
std::string iso_now();
long long unix_now();

}  // namespace sim
