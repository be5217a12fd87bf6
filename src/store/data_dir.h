#pragma once
// Where the per-user data lives: KORVANE_DATA_DIR when it holds a path, else the per-user data
// folder joined with the application identifier. Computed on each call; creates nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace korvane {

inline constexpr std::string_view kAppIdentifier = "com.korvane.app";

// The override when it is not blank (trimmed of white space at both ends), else the platform
// folder, else none. A blank override never wins over the platform folder.
std::optional<std::filesystem::path> choose_data_dir(const std::optional<std::string>& override_text,
                                                     const std::optional<std::filesystem::path>& platform_dir);

// The data directory for the application's own code (set-up, conversations, worktrees).
// Fails with "asset not found: app data dir" when no folder can be determined.
Result<std::filesystem::path> data_dir();

// The same folder for code that runs before or without the application (the log, the
// notification sound). Fails with "diretório de dados indisponível (defina KORVANE_DATA_DIR ou
// HOME)" when no folder can be determined.
Result<std::filesystem::path> data_dir_from_env();

}  // namespace korvane
