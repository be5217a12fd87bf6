/*
 * Checks that trim_white_space strips Unicode white space from the two ends of a text, and that
 * is_blank tells text without content from text with some.
 */
#include <gtest/gtest.h>

#include "util/white_space.h"

namespace korvane {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  const struct {
    const char* name;
    std::string_view text, expected;
  } cases[] = {
      {"ascii", " \t\n a b \r\v\f", "a b"},
      {"no-break and ideographic spaces", "\u00A0\u3000x\u2028\u205F", "x"},
      {"en quad to hair space, narrow no-break", "\u2000\u200Ax\u202F", "x"},
      {"next line", "\u0085x\u0085", "x"},
      {"zero width space is content", "\u200Bx", "\u200Bx"},
      {"inner spaces kept", "a\u00A0b", "a\u00A0b"},
      {"only spaces", " \u00A0 ", ""},
      {"ill-formed byte is content", "\xff ", "\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.expected) << c.name;
  // Empty text counts as blank, and so does text made of white space alone, here U+2029 and a
  // space.
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank("\u2029 "));
  EXPECT_FALSE(is_blank(" x "));
}

}  // namespace
}  // namespace korvane
