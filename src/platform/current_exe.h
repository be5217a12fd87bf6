#pragma once
// The path of the running executable.

#include <filesystem>

#include "util/result.h"

namespace korvane {

// The executable of this process (/proc/self/exe), or the system's description of why it
// cannot be read.
Result<std::filesystem::path> current_executable();

}  // namespace korvane
