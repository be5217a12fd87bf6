#pragma once
// Trimming Unicode white space into an owned text (see util/white_space.h for the rules).

#include <string>
#include <string_view>

namespace korvane {

// `text` without the Unicode white-space characters at both ends.
std::string trim_unicode(std::string_view text);

}  // namespace korvane
