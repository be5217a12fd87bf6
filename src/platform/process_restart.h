#pragma once
// Replacing this process with a program, keeping the command line it was started with.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

// Replaces this process with `program`; returns only when that fails, with the system's
// message. Tests stand in one that records instead.
using ProgramExec = std::function<std::string(const std::filesystem::path& program)>;

// The arguments this process was started with, after its program name.
std::vector<std::string> own_arguments();

// execv of `program` with this process's own arguments (argv[0] becomes `program`). Returns
// only when that fails, with the system's message.
std::string exec_with_own_arguments(const std::filesystem::path& program);

}  // namespace korvane
