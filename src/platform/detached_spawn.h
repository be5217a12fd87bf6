#pragma once
// Starting a program that outlives this process and its terminal.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "util/result.h"

namespace korvane {

// Starts `program` with `args` (after the program name) in a new session (setsid), with
// standard input, output and error on /dev/null, no other descriptor inherited, the working
// folder and environment of this process plus `extra_env`. Does not wait for it. Answers the
// child's process id or the system's description of the failure.
Result<std::uint32_t> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& extra_env);

// Starts `program` with `args` in a process group of its own (its id is the child's) in this
// process's session, with this process's standard streams and working folder, its environment
// plus `extra_env`, and `passed` as its descriptor 3; no other descriptor is inherited. Does not
// wait for it. Answers the child's process id or the system's description of the failure.
Result<std::uint32_t> spawn_passing_descriptor(const std::filesystem::path& program, const std::vector<std::string>& args,
                                               const std::map<std::string, std::string>& extra_env, int passed);

}  // namespace korvane
