/*
 * Checks the matching of a query inside text held in memory, with no files involved. One table
 * tests the spans found in a single line, the other how a text is split into lines and which of
 * them reach the callback, and the last test checks that the callback can end the walk. Spans are
 * pairs of start and end, end excluded, counted in UTF-16 units even though the strings are UTF-8.
 */
#include <gtest/gtest.h>

#include "search/text_search.h"

namespace korvane {
namespace {

using Spans = std::vector<TextSpan>;

// After a match the search goes on from its end, so "aa" in "aaa" gives only {0, 2}. Ignoring case
// compares lowercase forms, hence "ß" and "ss" stay different. "İ" lowers to two units, i and a
// combining dot: it matches that sequence, but a plain "i" must not match half of it, and the span
// still covers the single unit of the original line.
TEST(TextSearch, SpansOfOneLine) {
  struct Case {
    const char* title;
    std::string line;
    std::string query;
    bool case_sensitive;
    Spans expected;
  } cases[] = {
      {"no overlap", "aaa", "aa", true, {{0, 2}}},
      {"every occurrence", "ab ab ab", "ab", true, {{0, 2}, {3, 5}, {6, 8}}},
      {"case matters", "Foo foo", "foo", true, {{4, 7}}},
      {"spaces are searched as they are", "a  b", "  ", true, {{1, 3}}},
      {"emoji counts two units", "😀😀x", "x", true, {{4, 5}}},
      {"accented letters count one unit", "ção x", "x", true, {{4, 5}}},
      {"a match holding an emoji", "a😀b", "😀b", true, {{1, 4}}},
      {"capitals find small letters", "Hello hello HELLO", "HELLO", false, {{0, 5}, {6, 11}, {12, 17}}},
      {"mixed case query", "fooBAR", "FoObAr", false, {{0, 6}}},
      {"accented capitals", "AÇÃO ação", "ação", false, {{0, 4}, {5, 9}}},
      {"emoji before a folded match", "😀É", "é", false, {{2, 3}}},
      {"sharp s does not find double S", "STRASSE", "ß", false, {}},
      {"double s does not find sharp s", "straße", "ss", false, {}},
      {"small i is not inside dotted capital I", "İ", "i", false, {}},
      {"dotted capital I finds itself", "xİx", "İ", false, {{1, 2}}},
      {"dotted capital I finds i with combining dot", "i\u0307", "İ", false, {{0, 2}}},
      {"kelvin sign lowers to k", "\u212A", "k", false, {{0, 1}}},
      {"no overlap when folded", "AAA", "aa", false, {{0, 2}}},
      {"query longer than line", "ab", "abc", false, {}},
      {"lone carriage return inside", "a\rb", "a\rb", true, {{0, 3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(TextSearch(c.query, c.case_sensitive).spans(c.line), c.expected) << c.title;
}

// One callback call, kept as values so that whole answers can be compared with ==.
struct Found {
  std::uint32_t line;
  std::string text;
  Spans spans;
  bool operator==(const Found&) const = default;
};

std::vector<Found> search(const std::string& text, const std::string& query, bool case_sensitive) {
  std::vector<Found> out;
  // The callback returns true to go on to the next matching line; lines without a match do not
  // reach it.
  TextSearch(query, case_sensitive).for_each_matching_line(text, [&](auto line, auto line_text, const Spans& spans) {
    out.push_back({line, std::string(line_text), spans});
    return true;
  });
  return out;
}

TEST(TextSearch, LinesOfAFile) {
  struct Case {
    const char* title;
    std::string text;
    std::string query;
    bool case_sensitive;
    std::vector<Found> expected;
  } cases[] = {
      {"numbers from one", "a\nxb\n\nx", "x", true, {{2, "xb", {{0, 1}}}, {4, "x", {{0, 1}}}}},
      {"crlf lines lose the carriage return", "x\r\nab x\r\n", "x", true, {{1, "x", {{0, 1}}}, {2, "ab x", {{3, 4}}}}},
      {"the final carriage return is no part of a match", "ax\r\n", "x\r", true, {}},
      {"a last line without line break", "a\nbx\r", "x", true, {{2, "bx", {{1, 2}}}}},
      {"lone carriage return is not a line break", "a\rx\n", "x", true, {{1, "a\rx", {{2, 3}}}}},
      {"a line break in the query finds nothing", "a\nb", "a\nb", true, {}},
      {"a line break in a folded query finds nothing", "a\nb", "A\nB", false, {}},
      {"folded ascii file", "one\nTWO two\n", "two", false, {{2, "TWO two", {{0, 3}, {4, 7}}}}},
      {"folded file with other characters", "ÉTÉ\nete été\n", "été", false, {{1, "ÉTÉ", {{0, 3}}}, {2, "ete été", {{4, 7}}}}},
      {"non-ascii query in an ascii file", "abc\n", "é", false, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.text, c.query, c.case_sensitive), c.expected) << c.title;
}

TEST(TextSearch, StopsWhenTold) {
  int calls = 0;
  // All three lines match. The first call returns true (1 < 2) and the second false, so the third
  // line must not be reported.
  TextSearch("x", true).for_each_matching_line("x\nx\nx\n", [&](auto, auto, const Spans&) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace korvane
