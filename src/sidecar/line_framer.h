#pragma once
// Splits the core's standard output into lines: a line ends at a line feed, one carriage
// return before it is dropped, the bytes are decoded as UTF-8 with invalid sequences replaced,
// and lines that are blank after trimming are skipped (kept lines stay untrimmed). A byte-order
// mark that opens the stream is skipped. A partial line longer than the cap is dropped up to its
// line feed, so one runaway line cannot grow the buffer without bound.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class LineFramer {
 public:
  static constexpr std::size_t kDefaultCap = 16u * 1024 * 1024;
  explicit LineFramer(std::size_t cap = kDefaultCap) : cap_(cap) {}

  // Appends a chunk and moves every complete, non-blank line into `lines`, in order. Answers
  // how many over-long lines were dropped while doing so.
  std::size_t feed(std::string_view chunk, std::vector<std::string>& lines);

  // The pending partial line (the core ended without a final line feed), by the rule of every
  // other line; empties the buffer. Empty text when nothing is pending or it is blank.
  std::string finish();

 private:
  void take_line(std::string_view bytes, std::vector<std::string>& lines);

  std::size_t cap_;
  std::string pending_;
  bool discarding_ = false;    // dropping the rest of an over-long line up to its line feed
  bool stream_start_ = true;   // no line has ended yet
};

}  // namespace korvane
