#pragma once
// Replacing this process with a program, keeping the command line it was started with.

#include <filesystem>
#include <string>

namespace korvane {

// execv of `program` with this process's own arguments (argv[0] becomes `program`). Returns
// only when that fails, with the system's message.
std::string exec_with_own_arguments(const std::filesystem::path& program);

}  // namespace korvane
