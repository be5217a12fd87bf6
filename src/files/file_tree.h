#pragma once
// The project's file tree and folder listings, classified with the project's current ignore
// rules (the project watch's matcher when one is registered, else a fresh one).

#include <memory>
#include <string>
#include <vector>

#include "files/tree_entries.h"
#include "files/watchers.h"

namespace korvane {

// The matcher for `root`: the project watch's current one when the canonical root is watched,
// else one built for this call.
std::shared_ptr<const IgnoreMatcher> matcher_for_root(Watchers& watchers, const std::string& root);

// The whole visible tree of `root` (folders walked to the end, ignored folders listed but not
// entered), with at most one walk per project at a time. Fails with "pasta `{}` não existe"
// or the listing error of the first unreadable visible folder.
Result<std::vector<TreeEntry>> project_tree(Watchers& watchers, const std::string& root);

// The entries of the folder `dir` of the project `root`, without children; refuses ".git"
// and anything inside it.
Result<std::vector<TreeEntry>> project_folder_listing(Watchers& watchers, const std::string& root, const std::string& dir);

}  // namespace korvane
