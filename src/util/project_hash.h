#pragma once
// The project hash: the 64 lower-case hexadecimal characters of the SHA-256 of the canonical
// project path's text (the path unchanged when it cannot be resolved).

#include <string>

namespace korvane {

std::string project_hash(const std::string& path);

}  // namespace korvane
