#pragma once
// The paths of unsaved editor files a page reports, checked before the backend keeps them.

#include <cstddef>
#include <string>
#include <vector>

#include "util/result.h"

namespace korvane {

inline constexpr std::size_t kMaxUnsavedPaths = 1000;
inline constexpr std::size_t kMaxUnsavedPathBytes = 4096;

// The paths in the order given without repeats, or why the report is refused: more than
// kMaxUnsavedPaths paths; a path that is empty, not absolute, longer than kMaxUnsavedPathBytes or
// holds a NUL; paths given with `unsaved` false, or `unsaved` true with an empty list.
Result<std::vector<std::string>> checked_unsaved_paths(bool unsaved, const std::vector<std::string>& paths);

}  // namespace korvane
