#pragma once
// Per-user private folders: created with mode 0700 and owned by the current user.

#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// Creates the folder and every missing parent, each new one with mode 0700; an existing
// folder is left as it is. Answers the system's description of a failure, or nothing.
std::optional<std::string> create_private_dirs(const std::filesystem::path& dir);

// Refuses a folder that is not a directory owned by the current user (links followed):
// answers the reason, or nothing.
std::optional<std::string> check_private_dir(const std::filesystem::path& dir);

}  // namespace korvane
