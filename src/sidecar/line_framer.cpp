/*
 * Chunks may cut lines anywhere, so feed keeps an unfinished tail in pending_ until a later chunk
 * brings its line feed, and take_line then cleans and stores the whole line. An over-long tail
 * switches to discarding, a state that outlasts the chunk. finish is for the end of the stream.
 */
#include "sidecar/line_framer.h"

#include <simdjson.h>

#include "util/utf8.h"
#include "util/white_space.h"

namespace korvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes as UTF-8 text: as they are when well-formed, which the JSON parser's vectorised
// check tells at the pipe's pace, else with every ill-formed sequence replaced.
std::string as_utf8(std::string_view bytes) {
  return simdjson::validate_utf8(bytes.data(), bytes.size()) ? std::string(bytes) : repair_utf8(bytes);
}

}  // namespace

void LineFramer::take_line(std::string_view bytes, std::vector<std::string>& lines) {
  if (stream_start_ && bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  stream_start_ = false;
  if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  if (is_blank(bytes)) return;
  lines.push_back(as_utf8(bytes));
}

std::size_t LineFramer::feed(std::string_view chunk, std::vector<std::string>& lines) {
  std::size_t dropped = 0;
  while (!chunk.empty()) {
    const std::size_t feed_at = chunk.find('\n');
    if (discarding_) {
      if (feed_at == std::string_view::npos) return dropped;
      discarding_ = false;
      stream_start_ = false;
      chunk.remove_prefix(feed_at + 1);
      continue;
    }
    if (feed_at == std::string_view::npos) {
      // With a cap of 10, 8 pending bytes and a chunk of 3 without a line feed make 11, so all are
      // dropped and counted once, here, and not again when the line feed arrives.
      if (pending_.size() + chunk.size() > cap_) {
        pending_.clear();
        discarding_ = true;
        ++dropped;
      } else {
        pending_.append(chunk);
      }
      return dropped;
    }
    if (pending_.empty()) {
      take_line(chunk.substr(0, feed_at), lines);
    } else {
      pending_.append(chunk.substr(0, feed_at));
      take_line(pending_, lines);
      // Cleared only now, because take_line reads a view into this buffer.
      pending_.clear();
    }
    chunk.remove_prefix(feed_at + 1);
  }
  return dropped;
}

std::string LineFramer::finish() {
  std::string rest = std::move(pending_);
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  pending_.clear();
  discarding_ = false;
  std::vector<std::string> last;
  take_line(rest, last);
  return last.empty() ? std::string() : std::move(last.front());
}

}  // namespace korvane
