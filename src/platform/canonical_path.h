#pragma once
// Canonical paths: absolute, every `.` and `..` resolved and every link followed (realpath).

#include <filesystem>

#include "util/result.h"

namespace korvane {

// The canonical form of an existing path, or the system's description of why there is none.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// Whether the path names a directory, links followed; false when its kind cannot be read.
bool is_directory_at(const std::filesystem::path& path);

}  // namespace korvane
