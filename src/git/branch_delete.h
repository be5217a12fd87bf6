#pragma once
// Deleting a local branch, its remote counterpart, or both (remote first).

#include <string>

#include <nlohmann/json.hpp>

namespace korvane {

enum class DeleteStep { Remote, Local, All };

// Deletes as `step` says and answers {remoteDeleted, localDeleted}. Refuses the only local
// branch, the project's default branch, the current branch for a local deletion, and, for
// "all" without `force`, a branch holding commits found nowhere else. The remote deletion runs
// under a time limit of `remote_limit_seconds`.
nlohmann::ordered_json delete_branch(const std::string& root, const std::string& branch, bool force, DeleteStep step,
                                     unsigned remote_limit_seconds = 120);

}  // namespace korvane
