#pragma once
// One line of the core's output, read once: checked whole as JSON and its routing and book
// fields read out, while the page receives the line's own text rather than a copy written again.

#include <string>
#include <string_view>

#include "sidecar/core_message.h"
#include "util/result.h"

namespace korvane {

// Reads `line` with this thread's parser: the message's fields when the line is one JSON value
// (its text valid UTF-8, its numbers within a double's range, as JSON.parse reads them; integers
// beyond 64 bits count as doubles). Refuses, with the parser's reason, anything else, and an
// object that holds the key `__proto__` twice, which script text cannot carry. A value that is
// not an object has no fields.
Result<CoreMessage> read_core_line(std::string_view line);

// Makes the text of a line that read_core_line accepted safe for every carrier of page events,
// without changing its value: a carriage return, which valid JSON holds only between tokens and
// an event stream takes for a line end, becomes a space; U+2028 and U+2029, which it holds only
// in strings and older script engines take for line ends, become their escapes. Touches nothing
// when the line holds none of them.
void make_page_safe(std::string& line);

}  // namespace korvane
