#pragma once
// What the user decides once a worktree's execution has ended: integrate its branch into the
// base branch, keep it, or discard it. Only discard deletes work; every refusal comes before
// any change.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "store/store.h"
#include "util/result.h"
#include "worktree/worktree_records.h"

namespace korvane {

class LifecycleState;
class WorktreeExecutions;

// "korvane: <label>" with the execution id after a blank when there is one; the label is `run`,
// or the session's command (`session` without one).
std::string worktree_commit_message(const WorktreeRow& row);

// Commits the worktree's pending files when asked, then merges its branch into the main tree.
// A conflict aborts the merge and keeps everything. `lifecycle` may be null.
Result<nlohmann::ordered_json> worktree_integrate(Store& store, WorktreeExecutions& executions,
                                                  const LifecycleState* lifecycle, const std::string& id,
                                                  bool commit_pending);

// Marks a concluded worktree as kept; answers its record.
Result<nlohmann::ordered_json> worktree_keep(Store& store, WorktreeExecutions& executions, const std::string& id);

// Removes the worktree from git, its folder (links never followed) and its branch, then its row.
// Refuses what the application did not create and worktrees git holds locked.
Result<> worktree_discard(Store& store, WorktreeExecutions& executions, const std::filesystem::path& data_dir,
                          const std::string& id);

}  // namespace korvane
