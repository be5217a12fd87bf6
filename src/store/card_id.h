#pragma once
// The Trello card a new run or session row belongs to.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

// The main project of a worktree folder, none for a path that is no worktree. Failure: the
// lookup's own text ("worktrees find_by_path: " and the database's message).
using WorktreeProjectLookup = std::function<Result<std::optional<std::string>>(Store&, const std::string& path)>;

// The card of a new row: the given card id when it is not blank (trimmed), else the active
// card of the row's project (of the worktree's main project, for a worktree folder), else
// none. Takes the store's lock itself, so callers must not hold it. Failure: the worktree
// lookup's text, or the preference reader's.
Result<std::optional<std::string>> resolve_card_id(Store& store, const std::string& project_path,
                                                   const std::optional<std::string>& given,
                                                   const WorktreeProjectLookup& worktree_project);

}  // namespace korvane
