#pragma once
// One line of the core's output, read once: checked whole as JSON and its routing and book
// fields read out, while the page receives the line's own text rather than a copy written again.

#include <cstddef>
#include <string>
#include <string_view>

#include "sidecar/core_message.h"
#include "util/result.h"

namespace korvane {

// The most bytes a core line may hold, as the core writes it and as a page receives it.
inline constexpr std::size_t kMaxCoreLineBytes = 16u * 1024 * 1024;

// Reads `line` with this thread's parser: the message's fields when the line is one JSON value
// (its text valid UTF-8, its numbers within a double's range, as JSON.parse reads them; integers
// beyond 64 bits count as doubles). Refuses, with the reason in words, anything else; an object
// that holds the key `__proto__` anywhere, which script text reads as a prototype; and a line
// over 1 MiB with integers beyond 64 bits, too costly to read again. A value that is not an
// object has no fields.
Result<CoreMessage> read_core_line(std::string_view line);

// The memory this thread's reader keeps between lines.
std::size_t core_line_reader_bytes();

// Makes the text of a line that read_core_line accepted safe for every carrier of page events,
// without changing its value: a carriage return, which valid JSON holds only between tokens and
// an event stream takes for a line end, becomes a space; U+2028 and U+2029, which it holds only
// in strings and older script engines take for line ends, become their escapes. Touches nothing
// when the line holds none of them.
void make_page_safe(std::string& line);

}  // namespace korvane
