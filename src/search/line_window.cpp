/*
 * Two cursors, each pairing a byte offset with its UTF-16 offset, move forward along the line to
 * mark the edges of every window.
 */
#include "search/line_window.h"

#include <algorithm>

namespace korvane {
namespace {

// Bytes of the UTF-8 sequence that starts with `lead`.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

void LineWindows::advance(Cursor& cursor, std::uint32_t unit, bool take_straddling) const {
  while (cursor.unit < unit && cursor.byte < line_.size()) {
    const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(line_[cursor.byte])), line_.size() - cursor.byte);
    const std::uint32_t units = length == 4 ? 2 : 1;  // four bytes: beyond the BMP, a surrogate pair
    // At unit 199 before a surrogate pair, with 200 asked for, 199 + 2 > 200 stops the left edge
    // at 199.
    if (!take_straddling && cursor.unit + units > unit) return;
    cursor.byte += length;
    cursor.unit += units;
  }
}

LineWindows::Window LineWindows::around(std::uint32_t start, std::uint32_t end) {
  // Unsigned subtraction would wrap near the line's start: a match at 150 begins its window at 0,
  // one at 500 at 300.
  advance(from_, start > kWindowContextUnits ? start - kWindowContextUnits : 0, false);
  // After a wide gap from_ has passed to_; catching up keeps the length below from wrapping.
  if (to_.byte < from_.byte) to_ = from_;
  advance(to_, end + kWindowContextUnits, true);
  return {line_.substr(from_.byte, to_.byte - from_.byte), from_.unit};
}

}  // namespace korvane
