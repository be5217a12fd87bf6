/*
 * Builds the setting the worktree tests share and drives it mostly through the command harness.
 * The constructor commits a small repository and hands the harness the same store and execution
 * registry that the tests hold, so a change made directly in either is seen by the next command.
 * Helpers with no way to return a failure throw, which ends the test.
 */
#include "worktree/worktree_project.h"

#include <filesystem>
#include <stdexcept>

#include "worktree/worktree_paths.h"

namespace korvane::testing {

WorktreeProject::WorktreeProject() : repo(sandbox.empty("proj")) {
  repo.write(kPhasesDoc, "## Phase 1: Entrar\n- [ ] tela\n");
  repo.write("a.txt", "um\n");
  repo.commit_all("início");
  // Tests compare this text with paths and hashes, so links in the temporary folder's path are
  // resolved first.
  project = std::filesystem::canonical(repo.path()).string();
  harness.add_state(temp.shared());
  harness.add_state(executions);
}

Answer WorktreeProject::create(const std::string& kind, const std::string& slug, const std::string& doc) {
  return harness.call("worktree_create", {{"project", project}, {"kind", kind}, {"slug", slug}, {"doc", doc}});
}

// The row is read again at the end because `created` is a copy taken before the execution was set
// and finished.
WorktreeRow WorktreeProject::concluded(const std::string& slug) {
  Answer made = create("run", slug);
  if (!made.ok()) throw std::runtime_error("worktree_create: " + made.data);
  WorktreeRow created = row(made.json()["id"]);
  if (!worktree_set_execution(temp.store(), created.id, "r1", std::nullopt)) throw std::runtime_error("set_execution");
  if (!worktree_finish(temp.store(), *executions, created, "ok", created.created_at + 5)) throw std::runtime_error("finish");
  return row(created.id);
}

WorktreeRow WorktreeProject::row(const std::string& id) {
  auto found = worktree_get_or_missing(temp.store(), id);
  if (!found) throw std::runtime_error(found.error());
  return *found;
}

// A failed read gives false, just like an absent row.
bool WorktreeProject::has_row(const std::string& id) {
  auto found = worktree_get(temp.store(), id);
  return found && found->has_value();
}

nlohmann::json WorktreeProject::list() {
  Answer answer = harness.call("worktree_list", {{"project", project}});
  if (!answer.ok()) throw std::runtime_error("worktree_list: " + answer.data);
  return answer.json();
}

nlohmann::json WorktreeProject::listed(const std::string& id) {
  for (const auto& record : list())
    if (record["id"] == id) return record;
  return nullptr;
}

// `--verify` wants the full ref name, so a branch that merely ends the same does not match.
bool WorktreeProject::branch_exists(const std::string& branch) const {
  return repo.try_git({"show-ref", "--verify", "-q", "refs/heads/" + branch}).status == 0;
}

std::string WorktreeProject::worktrees_folder() {
  return canonicalize_or_keep(worktrees_dir(temp.env().data_dir(), project).string());
}

}  // namespace korvane::testing
