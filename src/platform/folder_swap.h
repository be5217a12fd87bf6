#pragma once
// Putting a new folder in the place of an old one in one step.

#include <filesystem>

#include "util/result.h"

namespace korvane {

// Exchanges `replacement` and `current` (siblings on one file system): afterwards `current`
// names the new content and `replacement` the old. Uses renameat2(RENAME_EXCHANGE); where the
// file system lacks it, two renames, with the first put back when the second fails. On
// failure both names hold what they held before.
Result<> exchange_folders(const std::filesystem::path& replacement, const std::filesystem::path& current);

}  // namespace korvane
