#pragma once
// Paths compared as paths: component by component, with repeated separators and "." components
// ignored; letter case matters and links are not followed.

#include <string>
#include <vector>

namespace korvane {

// The components of a path, with an empty first component for an absolute one.
std::vector<std::string> path_components(const std::string& path);
bool same_path(const std::string& a, const std::string& b);
// Whether `path` is `folder` or lies under it.
bool path_is_within(const std::string& path, const std::string& folder);

}  // namespace korvane
