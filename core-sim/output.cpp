/*
 * Sends text to the two output streams in whole pieces. Callers reach one shared object through
 * `out()`, and its single mutex covers both streams. When a write fails, the whole process exits
 * with status 0 from whichever thread was writing; main ignores SIGPIPE, so a closed pipe arrives
 * here as an error.
 */
#include "output.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <unistd.h>

namespace sim {

namespace {

// Writes everything or gives up quietly when the reader is gone (the backend closed the pipe).
void write_all(int fd, std::string_view bytes) {
  // A pipe may take only part of the bytes, so the rest is offered again.
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      _exit(0);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void Output::line(const Json& message) {
  // Invalid UTF-8 is replaced instead of making dump throw.
  std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  text.push_back('\n');
  std::lock_guard lock(mutex_);
  write_all(STDOUT_FILENO, text);
}

void Output::raw(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  write_all(STDOUT_FILENO, bytes);
}

void Output::chatter(std::string_view text) {
  std::string copy(text);
  copy.push_back('\n');
  std::lock_guard lock(mutex_);
  write_all(STDERR_FILENO, copy);
}

Output& out() {
  static Output output;
  return output;
}

std::string iso_now() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

long long unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace sim
