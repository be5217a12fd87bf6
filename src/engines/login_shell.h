#pragma once
// Reading the PATH that the user's login shell sets up.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace korvane {

// Runs `$SHELL -l -i -c` with a command that prints PATH between two markers, on a
// pseudo-terminal of its own (a session without this process's terminal, so an interactive
// shell never stops for job control), standard input from /dev/null and TERM=dumb. A shell
// still running after `limit` is killed with its process group. Answers the PATH it printed,
// or why there is none. Blocks: never call it on the main thread.
Result<std::string> read_login_shell_path(std::chrono::milliseconds limit = std::chrono::seconds(10));

// The PATH inside what the shell printed: the text between the last begin marker and the end
// marker after it; none when the markers are missing.
std::optional<std::string> path_from_shell_output(std::string_view output);

}  // namespace korvane
