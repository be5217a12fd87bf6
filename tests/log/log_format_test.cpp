/*
 * Compares the log's text helpers with fixed strings: the UTC time stamp, the prefix with time,
 * process id and origin, the splitting of a message into prefixed lines, and the flattening of a
 * message into one line. Time and process id are passed in as arguments, which keeps the expected
 * strings exact.
 */
#include <gtest/gtest.h>

#include "log/log_format.h"

namespace korvane {
namespace {

TEST(LogFormat, TimeStampIsUtcWithWholeSeconds) {
  const struct {
    std::uint64_t secs;
    const char* expected;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1714568645, "2024-05-01T13:04:05Z"},
      {951782400, "2000-02-29T00:00:00Z"},   // leap day of a century leap year
      {4107542399, "2100-02-28T23:59:59Z"},  // 2100 is not a leap year
      {4107542400, "2100-03-01T00:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(log_timestamp(c.secs), c.expected) << c.secs;
  // The largest input has no exact expectation; the result only has to end in Z.
  EXPECT_EQ(log_timestamp(UINT64_MAX).back(), 'Z');
}

TEST(LogFormat, PrefixCarriesTimePidAndOrigin) {
  EXPECT_EQ(log_prefix(1714568645, 4242, LaunchOrigin::Menu), "2024-05-01T13:04:05Z [pid 4242] [menu]");
  EXPECT_EQ(log_prefix(0, 1, LaunchOrigin::Terminal), "1970-01-01T00:00:00Z [pid 1] [terminal]");
  EXPECT_EQ(log_prefix(0, 1, LaunchOrigin::Direto), "1970-01-01T00:00:00Z [pid 1] [direto]");
}

TEST(LogFormat, MessageIsSplitIntoPrefixedLines) {
  const struct {
    const char* name;
    std::string message;
    std::string expected;
  } cases[] = {
      {"plain", "texto", "P texto\n"},
      {"CR LF and final LF", "a\r\nb\n", "P a\nP b\n"},
      {"trailing carriage returns", "a\r\r", "P a\n"},
      {"empty message", "", "P\n"},
      {"lone line feed", "\n", "P\n"},
      {"two line feeds then x", "\n\nx", "P\nP\nP x\n"},
      {"inner carriage return kept", "a\rb", "P a\rb\n"},
      {"blank line in the middle", "a\n\r\nb", "P a\nP\nP b\n"},
  };
  // A final line feed ends a line and opens no new one, and carriage returns at a line's end are
  // dropped: "a\r\nb\n" gives "P a\nP b\n". An empty line is the bare prefix, without a space
  // after it.
  for (const auto& c : cases) EXPECT_EQ(format_log_text("P", c.message), c.expected) << c.name;
}

TEST(LogFormat, FlattenTurnsEachLineBreakIntoOneSpace) {
  // CR and LF are replaced one by one, so the pair gives two spaces.
  EXPECT_EQ(log_flatten("x\r\ny"), "x  y");
  EXPECT_EQ(log_flatten("\na\rb\n"), " a b ");
  EXPECT_EQ(log_flatten("sem quebra"), "sem quebra");
}

}  // namespace
}  // namespace korvane
