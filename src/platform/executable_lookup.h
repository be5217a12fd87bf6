#pragma once
// Finding the program a child process runs. Every program this process starts (git, the
// terminal's shell, the login shell, the sound players) is found here, as an absolute path, so
// that nothing is ever looked up relative to the folder the child starts in: a project can hold
// a file named like any program, and it must never be the one that runs.

#include <string>
#include <string_view>

#include "util/result.h"

namespace korvane {

// The search path of this process: `PATH`, or the system's default search path when `PATH` is
// not set (as the C library's own lookup does).
std::string process_search_path();

// Where the program `name` is, as an absolute path. A name holding '/' must itself be an
// absolute path to an executable regular file. A bare name is looked for along `search_path`
// (':'-separated), folder by folder, and the first executable regular file of that name wins;
// only fixed folders count (`is_fixed_search_folder`): an empty entry, `.`, every other relative
// entry and one through `/proc/self/cwd` would name a folder relative to wherever the child
// starts, and are skipped. Never answers a bare or
// relative name. Fails with the reason the program was not found.
Result<std::string> find_executable(std::string_view name, std::string_view search_path);

}  // namespace korvane
