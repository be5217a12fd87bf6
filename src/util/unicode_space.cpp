/*
 * Copies the trimmed view, so the result outlives the text passed in.
 */
#include "util/unicode_space.h"

#include "util/white_space.h"

namespace korvane {

std::string trim_unicode(std::string_view text) { return std::string(trim_white_space(text)); }

}  // namespace korvane
