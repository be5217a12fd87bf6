#pragma once
// Whether a project can have a worktree, and the creation of one for a run or a session.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

class WorktreeExecutions;

struct WorktreeAvailability {
  bool available = false;
  std::optional<std::string> code;    // sem-git, head-destacado, sem-commit, repo-invalido, git-ausente
  std::optional<std::string> reason;  // the text the user reads
  std::optional<std::string> base_branch;
  std::optional<std::string> head;

  nlohmann::ordered_json to_json() const;
};

// Probes the project folder (already trimmed). Never fails: an unusable project is an answer.
WorktreeAvailability worktree_availability_check(const std::string& project);

struct WorktreeRequest {
  std::string project;
  std::string kind;  // run or session
  std::string slug;  // for a session, its command
  std::optional<std::string> doc;
};

// Creates the worktree folder and branch from the project's HEAD, stores its row as `ativa`
// and reserves it in `executions`. Answers the new record.
Result<nlohmann::ordered_json> worktree_create(Store& store, WorktreeExecutions& executions,
                                               const std::filesystem::path& data_dir, const WorktreeRequest& request,
                                               std::int64_t now);

}  // namespace korvane
