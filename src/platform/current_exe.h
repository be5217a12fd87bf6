#pragma once
// The path of the running executable.

#include <filesystem>

#include "util/result.h"

namespace korvane {

// The executable of this process (/proc/self/exe), or the system's description of why it
// cannot be read.
Result<std::filesystem::path> current_executable();

// Whether the executable this process runs has gone from where it was started: it was removed,
// as when another process's update discarded the folder it was in.
bool current_executable_removed();

}  // namespace korvane
