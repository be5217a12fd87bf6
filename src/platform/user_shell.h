#pragma once
// The user's shell: what terminals run and what the search path is read from.

#include <string>

namespace korvane {

// `$SHELL`, or /bin/bash when it is unset or blank.
std::string user_shell();

}  // namespace korvane
