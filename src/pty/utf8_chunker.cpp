/*
 * Each push appends to the bytes left from the call before, gives out all but the incomplete tail
 * and keeps that tail, at most three bytes, for the next one. finish repairs and empties whatever
 * still waits.
 */
#include "pty/utf8_chunker.h"

#include <algorithm>

#include "util/utf8.h"

namespace korvane {

std::size_t incomplete_utf8_tail(std::string_view bytes) {
  const std::size_t look = std::min<std::size_t>(3, bytes.size());
  for (std::size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    std::size_t length = 0;
    if ((byte & 0xE0) == 0xC0) length = 2;
    else if ((byte & 0xF0) == 0xE0) length = 3;
    else if ((byte & 0xF8) == 0xF0) length = 4;
    // Ending in E2 82, the lead E2 at back 2 needs 3 bytes, so 2 wait; a complete E2 82 AC gives 3
    // > 3, so none do.
    return length > back ? back : 0;
  }
  return 0;
}

std::optional<std::string> Utf8Chunker::push(std::string_view bytes) {
  pending_.append(bytes);
  const std::size_t tail = incomplete_utf8_tail(pending_);
  // Also true when nothing is pending (0 == 0), so an empty push answers nothing.
  if (pending_.size() == tail) return std::nullopt;
  const std::string_view ready(pending_.data(), pending_.size() - tail);
  std::string text = is_valid_utf8(ready) ? std::string(ready) : repair_utf8(ready);
  pending_.erase(0, pending_.size() - tail);
  return text;
}

std::optional<std::string> Utf8Chunker::finish() {
  if (pending_.empty()) return std::nullopt;
  std::string text = repair_utf8(pending_);
  pending_.clear();
  return text;
}

}  // namespace korvane
