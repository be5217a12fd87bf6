/*
 * Caches git's path together with the PATH it was found along, under one mutex, so a changed PATH
 * starts a new search.
 */
#include "git/git_executable.h"

#include <mutex>

#include "platform/executable_lookup.h"

namespace korvane {

Result<std::string> git_executable() {
  static std::mutex mutex;
  static std::string found_along;
  static std::string found;
  const std::string search_path = process_search_path();
  std::lock_guard lock(mutex);
  if (found.empty() || found_along != search_path) {
    auto lookup = find_executable("git", search_path);
    if (!lookup) {
      // Emptying the cache makes the next call search again.
      found.clear();
      return lookup;
    }
    found = std::move(*lookup);
    found_along = search_path;
  }
  return found;
}

}  // namespace korvane
