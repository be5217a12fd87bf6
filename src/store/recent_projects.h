#pragma once
// Recent projects: every project opened in any window, newest first. Paths are kept exactly as
// given and compared byte for byte; entries are never removed automatically.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

struct RecentProject {
  std::string path;
  std::int64_t last_opened_at = 0;  // Unix seconds
};

// Records `path` as opened at `unix_secs`, adding it or moving its time.
Result<> projects_touch(Store& store, std::string_view path, std::int64_t unix_secs);

// Every recorded project, newest first, ties by path in byte order. A row that cannot be read
// fails the whole list.
Result<std::vector<RecentProject>> projects_recent(Store& store);

// Forgets `path`; a path not listed is no failure.
Result<> projects_remove(Store& store, std::string_view path);

}  // namespace korvane
