#pragma once
// The project hash: the 64 lower-case hexadecimal characters of the SHA-256 of the canonical
// project path's text (the path unchanged when it cannot be resolved).

#include <string>

namespace korvane {

// The canonical form of a path (links followed), or the path unchanged when it cannot be
// resolved.
std::string canonical_or_same(const std::string& path);
std::string project_hash(const std::string& path);

}  // namespace korvane
