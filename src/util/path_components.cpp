/*
 * Splits paths at `/` and answers equality and containment by comparing the component lists, so
 * `/a/b` does not contain `/a/bc`. A `..` stays an ordinary component and is not resolved.
 */
#include "util/path_components.h"

namespace korvane {

// The components of a path, with "" first for an absolute one.
std::vector<std::string> path_components(const std::string& path) {
  std::vector<std::string> parts;
  // Keeps `/a` and `a` apart; no later component can be empty.
  if (!path.empty() && path.front() == '/') parts.emplace_back();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    // `a//./b` gives `a` and `b`.
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

bool same_path(const std::string& a, const std::string& b) { return path_components(a) == path_components(b); }

bool path_is_within(const std::string& path, const std::string& folder) {
  auto inner = path_components(path), outer = path_components(folder);
  if (outer.size() > inner.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i)
    if (inner[i] != outer[i]) return false;
  return true;
}

}  // namespace korvane
