#pragma once
// Turns a byte stream into text chunks without cutting a UTF-8 character in two: an
// incomplete character at the end of what has arrived waits for the bytes that finish it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// How many bytes at the end of `bytes` (0 to 3) begin a UTF-8 character that is not complete
// yet. Looks at most at the last three bytes.
std::size_t incomplete_utf8_tail(std::string_view bytes);

class Utf8Chunker {
 public:
  // Takes the next bytes; answers the text that is ready (ill-formed sequences become
  // U+FFFD), or nothing when only part of a character is waiting.
  std::optional<std::string> push(std::string_view bytes);
  // Answers what is still waiting, as text (an unfinished character becomes U+FFFD).
  std::optional<std::string> finish();

 private:
  std::string pending_;
};

}  // namespace korvane
