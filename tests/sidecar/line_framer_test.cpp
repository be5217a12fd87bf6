/*
 * Feeds chunks of bytes to a LineFramer and checks the lines it appends, the count each feed()
 * returns and the remainder finish() gives. Chunk borders carry no meaning: a line, or the
 * byte-order mark, may be cut anywhere. The last test gives the framer a small cap and follows a
 * line that outgrows it.
 */
#include <gtest/gtest.h>

#include "sidecar/line_framer.h"

namespace korvane {
namespace {

// One stream and its expected framing; the chunks are fed in order to a single framer.
struct FramingCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;
  std::string rest;  // what finish() hands over at termination
};

TEST(LineFramer, SplitsChunksIntoLinesAsTheCoreWroteThem) {
  const FramingCase cases[] = {
      {"two lines and half a third", {"{\"a\":1}\n{\"b\":2}\n{\"c\"", ":3}\n"}, {"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"}, ""},
      {"carriage return before line feed", {"{\"a\":1}\r\n"}, {"{\"a\":1}"}, ""},
      {"only one carriage return dropped", {"x\r\r\n"}, {"x\r"}, ""},
      {"blank lines skipped", {"\n   \n\t\r\n{\"a\":1}\n"}, {"{\"a\":1}"}, ""},
      {"leading spaces kept", {"  {\"a\":1}\n"}, {"  {\"a\":1}"}, ""},
      {"line split in single bytes", {"{", "\"", "a", "\"", ":", "1", "}", "\n"}, {"{\"a\":1}"}, ""},
      {"partial line at termination kept as a line mid-stream is", {"{\"a\":1}\n  {\"tail\":true}  "}, {"{\"a\":1}"}, "  {\"tail\":true}  "},
      {"a no-break space after the last line kept for the parser to refuse", {"{\"a\":1}\xC2\xA0"}, {}, "{\"a\":1}\xC2\xA0"},
      {"one carriage return dropped from the last line", {"{\"a\":1}\r"}, {}, "{\"a\":1}"},
      {"blank partial line at termination", {"{\"a\":1}\n   "}, {"{\"a\":1}"}, ""},
      {"byte-order mark opening the stream skipped", {"\xEF\xBB", "\xBF{\"a\":1}\n"}, {"{\"a\":1}"}, ""},
      {"byte-order mark before the only, unended line skipped", {"\xEF\xBB\xBF{\"a\":1}"}, {}, "{\"a\":1}"},
      {"byte-order mark on a later line kept", {"{\"a\":1}\n\xEF\xBB\xBF{\"b\":2}\n"}, {"{\"a\":1}", "\xEF\xBB\xBF{\"b\":2}"}, ""},
      {"invalid UTF-8 replaced", {"a\xff" "b\n"}, {"a\xEF\xBF\xBD" "b"}, ""},
  };
  for (const auto& c : cases) {
    // A framer remembers its partial line and whether the stream has opened, so each case needs a
    // new one.
    LineFramer framer;
    std::vector<std::string> lines;
    // The lines pile up in one vector across feeds; a return of 0 means that no line was dropped.
    for (const auto& chunk : c.chunks) EXPECT_EQ(framer.feed(chunk, lines), 0u) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(framer.finish(), c.rest) << c.name;
  }
}

TEST(LineFramer, DropsAPartialLineBeyondTheCapUpToItsLineFeed) {
  // `{"a":1}` is 7 bytes and fits the cap of 8. The pending "0123" grows to 10 bytes with the next
  // chunk, so that feed returns 1. The following chunks of the same line return 0, as the drop is
  // counted once, and framing resumes after the line feed behind "end".
  LineFramer framer(8);
  std::vector<std::string> lines;
  EXPECT_EQ(framer.feed("{\"a\":1}\n0123", lines), 0u);
  EXPECT_EQ(framer.feed("456789", lines), 1u);
  EXPECT_EQ(framer.feed("more of the long line", lines), 0u);
  EXPECT_EQ(framer.feed("end\n{\"b\":2}\n", lines), 0u);
  EXPECT_EQ(lines, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}"}));
  EXPECT_EQ(framer.finish(), "");
}

}  // namespace
}  // namespace korvane
