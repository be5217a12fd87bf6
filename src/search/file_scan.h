#pragma once
// One file of a project search: read whole, recognised as text or not, and its matches taken
// line by line.

#include <cstddef>
#include <string>

#include "search/file_reader.h"
#include "search/project_search.h"
#include "search/text_search.h"
#include "search/walked_file.h"

namespace korvane {

// `file` with its first `wanted` matches in order (fewer when it has fewer), read with
// `reader`. No matches when the file cannot be read, is larger than kMaxSearchedFileBytes,
// holds a zero byte or is not UTF-8. A leading byte-order mark is not searched. A name that
// is not UTF-8 is listed with replacement characters.
SearchFile scan_file(const TextSearch& search, FileReader& reader, const WalkedFile& file, std::size_t wanted);

}  // namespace korvane
