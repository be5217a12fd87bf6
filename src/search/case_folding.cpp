/*
 * Decodes UTF-8 and lowers each code point on its own into a UTF-32 string. lower_text goes
 * through lower_code_point, which answers from a table for code points below 0x10000 and calls ICU
 * directly for the rest.
 */
#include "search/case_folding.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>
#include <mutex>

namespace korvane {
namespace {

LoweredChar lower_with_icu(char32_t c) {
  UChar source[2];
  int32_t source_length = 0;
  UBool error = false;
  U16_APPEND(source, source_length, 2, static_cast<UChar32>(c), error);
  UChar lowered[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToLower(lowered, 8, source, source_length, "", &status);
  LoweredChar out;
  // U16_APPEND sets `error` for a value above 0x10FFFF; that value, or one ICU fails on, comes
  // back unchanged as a single code point.
  if (U_FAILURE(status) || error) {
    out.points[0] = c;
    out.size = 1;
    return out;
  }
  // U+0130 lowers to U+0069 U+0307, so size becomes 2; the bound keeps writes within `points`.
  for (int32_t i = 0; i < length && out.size < 3;) {
    UChar32 point;
    U16_NEXT(lowered, i, length, point);
    out.points[out.size++] = static_cast<char32_t>(point);
  }
  return out;
}

// The Basic Multilingual Plane, computed once; other planes ask ICU each time.
const std::array<LoweredChar, 0x10000>& bmp_table() {
  static std::unique_ptr<std::array<LoweredChar, 0x10000>> table;
  static std::once_flag once;
  // Concurrent first callers wait here for one fill; afterwards the table is only read, so lookups
  // need no lock.
  std::call_once(once, [] {
    table = std::make_unique<std::array<LoweredChar, 0x10000>>();
    for (char32_t c = 0; c < 0x10000; ++c) (*table)[c] = lower_with_icu(c);
  });
  return *table;
}

}  // namespace

LoweredChar lower_code_point(char32_t c) {
  if (c < 0x10000) return bmp_table()[c];
  return lower_with_icu(c);
}

std::u32string lower_text(std::string_view text) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT gives a negative value for an ill-formed sequence but still advances `i`, so the
    // loop goes on.
    if (c < 0) c = 0xFFFD;
    const LoweredChar lowered = lower_code_point(static_cast<char32_t>(c));
    out.append(lowered.points, lowered.size);
  }
  return out;
}

}  // namespace korvane
