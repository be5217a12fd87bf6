#pragma once
// The user's shell: what terminals run and what the search path is read from.

#include <string>

namespace korvane {

// `$SHELL`, or /bin/bash when it is unset or blank.
std::string user_shell();

// Where `program` is: itself when it holds a '/', else the first executable regular file of
// that name along `search_path` (':'-separated; empty entries, which would mean the current
// folder, are skipped), else `program` unchanged so that starting it reports it missing.
std::string find_program(const std::string& program, const std::string& search_path);

}  // namespace korvane
