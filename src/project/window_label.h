#pragma once
// Labels of project windows: `project-` and the first 12 hexadecimal characters of the SHA-256
// of the project path, with `-2`, `-3`, ... appended while a registered window carries it.

#include <string>
#include <vector>

#include "windows/window_registry.h"

namespace korvane {

std::string project_window_base_label(const std::string& project_path);

// The first free label for the project among the registered `entries`.
std::string project_window_label(const std::string& project_path, const std::vector<WindowEntry>& entries);

}  // namespace korvane
