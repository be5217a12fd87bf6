#pragma once
// The folder of a desktop launch as an existing directory.

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace korvane {

// The canonical directory that `folder` names, relative texts taken from `base`; an absent or
// blank folder names `base` itself. Errors: "pasta `{}` não encontrada: {}" and "`{}` não é
// uma pasta", both with the candidate as joined.
Result<std::filesystem::path> resolve_folder(const std::optional<std::string>& folder,
                                             const std::filesystem::path& base);

}  // namespace korvane
