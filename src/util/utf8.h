#pragma once
// UTF-8 helpers shared by every subsystem.

#include <string>
#include <string_view>

namespace korvane {

// Whether `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// A copy in which every ill-formed sequence is replaced by U+FFFD, one per maximal subpart.
std::string repair_utf8(std::string_view text);

}  // namespace korvane
