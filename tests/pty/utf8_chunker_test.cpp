/*
 * Checks how a byte stream is cut into whole UTF-8 characters: first the length of an unfinished
 * tail, then the chunker that holds it back between pushes.
 */
#include <gtest/gtest.h>

#include "pty/utf8_chunker.h"

namespace korvane {
namespace {

// A character has at most four bytes, so an unfinished one has at most three. E2 announces three:
// with only 82 after it the tail is 2. Invalid bytes count 0, as waiting would not complete them.
TEST(Utf8Chunker, IncompleteTailIsFoundInTheLastThreeBytesOnly) {
  struct Case {
    const char* title;
    std::string bytes;
    std::size_t tail;
  } cases[] = {
      {"empty", "", 0},
      {"ascii", "abc", 0},
      {"complete two-byte", "a\xC3\xA9", 0},
      {"lead of two", "a\xC3", 1},
      {"lead of three", "a\xE2", 1},
      {"three-byte missing one", "a\xE2\x82", 2},
      {"complete three-byte", "\xE2\x82\xAC", 0},
      {"four-byte missing one", "\xF0\x9F\x98", 3},
      {"four-byte missing two", "a\xF0\x9F", 2},
      {"complete four-byte", "\xF0\x9F\x98\x80", 0},
      {"three continuations without lead", "a\x80\x80\x80", 0},
      {"stray continuation after ascii", "a\x80", 0},
      {"invalid byte at the end", "a\xFF", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(incomplete_utf8_tail(c.bytes), c.tail) << c.title;
}

TEST(Utf8Chunker, HoldsAPartialCharacterUntilItsLastByte) {
  Utf8Chunker chunker;
  EXPECT_EQ(chunker.push("ol\xC3"), "ol");
  EXPECT_EQ(chunker.push("\xA1 \xF0\x9F"), "á ");
  EXPECT_EQ(chunker.push("\x98"), std::nullopt);
  EXPECT_EQ(chunker.push("\x80!"), "\xF0\x9F\x98\x80!");
  EXPECT_EQ(chunker.finish(), std::nullopt);
  EXPECT_EQ(chunker.push("x\xE2\x82"), "x");
  // Both held bytes become one replacement character.
  EXPECT_EQ(chunker.finish(), "\uFFFD");
}

}  // namespace
}  // namespace korvane
