#pragma once
// The walk of a project search: every file below a canonical root in the order the results
// are listed, under the ".gitignore" files of the root and of every folder entered (and no
// other ignore source), with hidden entries walked, ".git" and "node_modules" skipped, and
// links never followed into folders.

#include <functional>
#include <string>

#include "search/walked_file.h"

namespace korvane {

// Runs `job` soon on another thread; the walk reads folders ahead of its visits with it.
using RunAhead = std::function<void(std::function<void()> job)>;

// Calls `visit` with each searchable file until it answers false. Names in a folder come in
// byte order and a folder's contents right after the folder. A link is visited only when it
// resolves to a regular file inside `root` (read from its target, listed under its own path).
// Unreadable folders and broken entries are passed over. With `run_ahead`, a few folders the
// walk will enter (never an ignored one) are read by its jobs meanwhile; the visits keep their
// order. A job's failure (out of memory) is thrown here when the walk needs its folder.
void walk_searchable_files(const std::string& root, const std::function<bool(WalkedFile file)>& visit,
                           const RunAhead& run_ahead = {});

}  // namespace korvane
