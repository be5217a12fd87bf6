#pragma once
// One file of a project search: read whole, recognised as text or not, and its matches taken
// line by line.

#include <cstddef>
#include <string>

#include "search/project_search.h"
#include "search/text_search.h"

namespace korvane {

// The file at `path`, listed as `relative`, with its first `wanted` matches in order (fewer
// when it has fewer). No matches when the file cannot be read, is larger than
// kMaxSearchedFileBytes, holds a zero byte or is not UTF-8. A leading byte-order mark is not
// searched. A name that is not UTF-8 is listed with replacement characters.
SearchFile scan_file(const TextSearch& search, const std::string& relative, const std::string& path, std::size_t wanted);

}  // namespace korvane
