/*
 * Refuses a page's report of unsaved files at its first broken rule, or returns the paths with
 * repeats dropped; nothing is kept between calls.
 */
#include "lifecycle/unsaved_paths.h"

#include <set>

namespace korvane {

namespace {

std::string item(std::size_t index) { return "`paths[" + std::to_string(index) + "]`"; }

}  // namespace

Result<std::vector<std::string>> checked_unsaved_paths(bool unsaved, const std::vector<std::string>& paths) {
  if (!unsaved && !paths.empty()) return Failure{"paths given while `unsaved` is false"};
  if (unsaved && paths.empty()) return Failure{"`unsaved` is true but no path is given"};
  // Counted before repeats are dropped, so 1001 copies of one path are refused.
  if (paths.size() > kMaxUnsavedPaths)
    return Failure{std::to_string(paths.size()) + " paths, at most " + std::to_string(kMaxUnsavedPaths) + " allowed"};
  std::set<std::string> seen;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    if (path.empty()) return Failure{item(i) + " is empty"};
    if (path.front() != '/') return Failure{item(i) + " is not an absolute path"};
    if (path.size() > kMaxUnsavedPathBytes)
      return Failure{item(i) + " is longer than " + std::to_string(kMaxUnsavedPathBytes) + " bytes"};
    if (path.find('\0') != std::string::npos) return Failure{item(i) + " holds a NUL character"};
    // Repeats are judged by exact text: "/a", "/a/", "/a" keeps the first two, in that order.
    if (seen.insert(path).second) kept.push_back(path);
  }
  return kept;
}

}  // namespace korvane
