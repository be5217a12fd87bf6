#pragma once
// A project is identified by the canonical path of its folder.

#include <filesystem>
#include <string>

#include "util/result.h"

namespace korvane {

// The canonical folder that `text` names (trimmed of white space at both ends). Errors:
// "caminho do projeto vazio", "pasta `<text>` inacessível: <reason>", "`<text>` não é uma pasta".
Result<std::filesystem::path> validate_project_path(const std::string& text);

}  // namespace korvane
