#pragma once
// A project with git, a store, and the worktree commands over the command harness: what every
// worktree test starts from. The repository's one commit holds the phases document
// `.spec/features/login/PHASES.md` and `a.txt`.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"
#include "support/git_repo.h"
#include "support/temp_store.h"
#include "worktree/worktree_executions.h"
#include "worktree/worktree_records.h"

namespace korvane::testing {

inline constexpr const char* kPhasesDoc = ".spec/features/login/PHASES.md";

struct WorktreeProject {
  GitSandbox sandbox;
  TempStore temp;  // after the sandbox: its data directory is the one in force
  CommandHarness harness;
  std::shared_ptr<WorktreeExecutions> executions = std::make_shared<WorktreeExecutions>();
  GitRepo repo;
  std::string project;  // the repository's canonical path

  WorktreeProject();

  Answer create(const std::string& kind = "run", const std::string& slug = "tarefa", const std::string& doc = kPhasesDoc);
  // A run worktree whose execution `r1` ended well: its row is `concluida`, nothing runs in it.
  WorktreeRow concluded(const std::string& slug = "tarefa");
  WorktreeRow row(const std::string& id);
  bool has_row(const std::string& id);
  nlohmann::json list();
  // The listed record with this id (null when not listed).
  nlohmann::json listed(const std::string& id);
  bool branch_exists(const std::string& branch) const;
  std::string worktrees_folder();
};

}  // namespace korvane::testing
