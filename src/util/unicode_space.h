#pragma once
// Unicode white space (the White_Space property) in UTF-8 text: trimming and detection.
// Ill-formed bytes are never white space.

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// `text` without the Unicode white-space characters at both ends.
std::string trim_unicode(std::string_view text);

// The first Unicode white-space character inside `text` (as its UTF-8 bytes), or none.
std::optional<std::string_view> find_unicode_space(std::string_view text);

}  // namespace korvane
