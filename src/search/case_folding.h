#pragma once
// Lower-casing for case-insensitive search: each character by its full Unicode lower-case
// mapping (root locale), taken one character at a time, so one character may become up to
// three and no context rule applies.

#include <string>
#include <string_view>

namespace korvane {

// At most three code points; `size` of them are used.
struct LoweredChar {
  char32_t points[3] = {};
  unsigned char size = 0;
};

// The full lower-case mapping of one code point.
LoweredChar lower_code_point(char32_t c);

// The lowered characters of well-formed UTF-8 `text`, one after another.
std::u32string lower_text(std::string_view text);

}  // namespace korvane
