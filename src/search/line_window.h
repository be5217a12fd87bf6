#pragma once
// The text a match carries when its line is long. A whole line per match could make one
// answer huge (a minified file of 1 MiB on one line with 2000 matches would repeat that line
// 2000 times), so a line longer than kLongLineBytes is cut to a window around each match.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvane {

inline constexpr std::size_t kLongLineBytes = 4096;
// UTF-16 code units of the line kept on each side of a match in its window.
inline constexpr std::uint32_t kWindowContextUnits = 200;

// The windows of the matches of one line (well-formed UTF-8), asked for from left to right:
// each call moves forward from the previous one, so all the windows of a line together cost
// one walk over it.
class LineWindows {
 public:
  explicit LineWindows(std::string_view line) : line_(line) {}

  struct Window {
    std::string_view text;
    std::uint32_t start;  // where `text` starts in the line, in UTF-16 code units
  };

  // The window of the match [start, end) (UTF-16 offsets in the line, after those of the
  // previous call): the match with up to kWindowContextUnits units on each side, never
  // cutting a character apart (a surrogate pair falls wholly inside or outside).
  Window around(std::uint32_t start, std::uint32_t end);

 private:
  struct Cursor {
    std::size_t byte = 0;
    std::uint32_t unit = 0;
  };
  // Moves `cursor` forward to the UTF-16 offset `unit`; a character that straddles it is
  // stepped over when `take_straddling`, else the cursor stops before it.
  void advance(Cursor& cursor, std::uint32_t unit, bool take_straddling) const;

  std::string_view line_;
  Cursor from_, to_;
};

}  // namespace korvane
