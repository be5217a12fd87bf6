#pragma once
// Putting a new folder in the place of an old one in one step.

#include <filesystem>

#include "util/result.h"

namespace korvane {

// Exchanges `replacement` and `current` (siblings on one file system) with
// renameat2(RENAME_EXCHANGE), then syncs their folder: afterwards `current` names the new
// content and `replacement` the old. There is no moment when either name is missing. On
// failure both names hold what they held before.
Result<> exchange_folders(const std::filesystem::path& replacement, const std::filesystem::path& current);

// Whether the file system under `parent` can exchange two folders in one step: tries it on two
// empty scratch folders made there, and removes them. Answers false when the file system or
// the kernel lacks the exchange, or the system's message when the scratch folders cannot be
// made.
Result<bool> folders_exchangeable_in(const std::filesystem::path& parent);

}  // namespace korvane
