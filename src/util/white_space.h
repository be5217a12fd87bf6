#pragma once
// Trimming by the Unicode White_Space property, for texts that users type or set.

#include <string_view>

namespace korvane {

// `text` without the Unicode White_Space characters at both ends (UTF-8; ill-formed bytes
// count as content).
std::string_view trim_white_space(std::string_view text);

// Whether `text` is empty or made of Unicode White_Space characters only.
bool is_blank(std::string_view text);

}  // namespace korvane
