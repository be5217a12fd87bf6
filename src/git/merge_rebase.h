#pragma once
// Merging another local branch into the current one, rebasing the current branch onto its
// base, and previewing what a merge or a deletion of a branch would involve.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

struct MergeResult {
  std::string status;  // "merged", "up_to_date" or "conflict"
  std::vector<std::string> conflicts;
  std::string head;  // abbreviated HEAD after the merge (before it, for a conflict)

  nlohmann::ordered_json to_json() const;
};

// Merges the local branch `branch` into the current one with git's defaults. A merge that stops
// on conflicts is an answer ("conflict") and stays in progress. `root` is already trimmed.
MergeResult merge_branch(const std::string& root, const std::string& branch);

// Rebases the current branch onto its base (origin's default branch, else its upstream),
// refusing when commits already published would be rewritten.
nlohmann::ordered_json rebase_current_branch(const std::string& root);

// What merging `branch` would bring in, what only it holds, and its remote counterpart.
nlohmann::ordered_json preview_branch(const std::string& root, const std::string& branch);

// The unmerged paths of the repository.
std::vector<std::string> conflict_list(const std::string& root);

}  // namespace korvane
