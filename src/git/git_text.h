#pragma once
// Reading git's output as text: lossy UTF-8 decoding, trimming, lines, NUL lists and counts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// `text` without Unicode white space at both ends, as an owned text.
std::string trim_text(std::string_view text);

// Whether a Unicode white-space character stands anywhere in `text`.
bool holds_white_space(std::string_view text);

// The bytes as UTF-8, every ill-formed sequence replaced by U+FFFD.
std::string decode(std::string_view bytes);
// `decode`, then trimmed of Unicode white space at both ends.
std::string decode_trimmed(std::string_view bytes);

// The lines of `text` (ends "\n" or "\r\n"), as they are; a final empty piece is dropped.
std::vector<std::string_view> split_lines(std::string_view text);
// The lines of `text`, each trimmed, empty ones dropped.
std::vector<std::string> collect_lines(std::string_view text);
// The pieces between NUL bytes, empty ones dropped, each decoded lossily; order kept.
std::vector<std::string> split_nul_list(std::string_view bytes);
// `text` split at every `separator` (empty pieces kept).
std::vector<std::string_view> split_at(std::string_view text, char separator);

// An unsigned 32-bit count written in decimal, an optional leading '+' accepted, nothing else.
std::optional<std::uint32_t> parse_count(std::string_view text);

}  // namespace korvane
