#pragma once
// Reconciling the store's worktree rows with git's list of worktrees and the folders under the
// project's worktrees folder: what drifted apart is marked `orfa`, and the rows are listed with
// their live state.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"
#include "store/store.h"
#include "util/result.h"
#include "worktree/worktree_records.h"

namespace korvane {

class WorktreeExecutions;

// One entry of `git worktree list --porcelain`.
struct GitWorktreeEntry {
  std::string path;
  std::optional<std::string> branch;  // without refs/heads/
  bool locked = false;
  bool prunable = false;
};

std::vector<GitWorktreeEntry> parse_worktree_list(std::string_view output);

// Commits of the worktree's branch not in its base: the base branch when it still exists, else
// the base commit, else (a row the scan made) every commit no other branch holds. 0 without a
// branch or when git fails.
std::uint32_t commits_ahead(const std::string& project, const WorktreeRow& row);

// Files changed, staged, untracked or in conflict in the worktree folder; 0 when the folder is
// missing, git's error when git fails.
Result<std::uint32_t> read_dirty_file_count(const std::string& folder);
// The same with a git failure counted as 0, for listings.
std::uint32_t dirty_file_count(const std::string& folder);

// The scan; answers the project's records, newest first.
Result<nlohmann::ordered_json> scan_worktrees(Store& store, WorktreeExecutions& executions,
                                              const std::filesystem::path& data_dir, const std::string& project);

// Runs the scan for a freshly opened project on the thread `korvane-worktree-orphans`; its
// errors go to standard error.
void spawn_orphan_scan(AppHandle& app, std::shared_ptr<Store> store, const std::string& project);

}  // namespace korvane
