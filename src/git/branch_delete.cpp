/*
 * Runs every check before the first deletion, so a refusal leaves both branches as they were. The
 * branch picture and the counterpart are read first, the remote deletion follows, and the local
 * one comes last. A failed push throws before the local branch is touched, so the commits stay
 * reachable locally.
 */
#include "git/branch_delete.h"

#include "git/branch_relations.h"
#include "git/branches_reader.h"
#include "git/git_runner.h"
#include "git/repo_guards.h"

namespace korvane {

nlohmann::ordered_json delete_branch(const std::string& root, const std::string& branch, bool force, DeleteStep step,
                                     unsigned remote_limit_seconds) {
  require_git_repo(root);
  const std::string name = validate_branch_name(branch);
  if (!branch_exists(root, name)) throw GitError("branch `" + name + "` não existe");
  const BranchesInfo b = read_branches(root);
  if (b.branches.size() <= 1) throw GitError("branch `" + name + "` é o único branch local: crie outro antes de excluí-lo");
  // With no default known the optional is empty and equals no name, so this check lets the branch
  // through.
  if (default_branch_name(b) == name)
    throw GitError("branch `" + name + "` é o branch padrão do projeto: não pode ser excluído");
  if (step != DeleteStep::Remote && b.current == name && !b.detached)
    throw GitError("branch `" + name + "` é o atual: troque de branch antes de excluí-lo localmente");
  const auto counterpart = branch_upstream(root, name, b.publish_remote);
  // Only "all" needs this count: a local deletion without force leaves the merge check to `git
  // branch -d`, and a remote one keeps the local branch.
  if (step == DeleteStep::All && !force) {
    const auto n = unintegrated_count(root, name, counterpart);
    if (n > 0)
      throw GitError("branch `" + name + "` tem " + std::to_string(n) + " commit(s) não integrados: confirme a exclusão forçada");
  }

  bool remote_deleted = false, local_deleted = false;
  // A branch without a counterpart skips the push; with step Remote the answer then has both flags
  // false and no error.
  if (step != DeleteStep::Local && counterpart) {
    const GitOutput push = run_git_with_timeout(
        root, {"push", "--delete", "--end-of-options", counterpart->remote, counterpart->name}, remote_limit_seconds);
    if (!push.ok())
      throw GitError(exit_failure_text("git push --delete " + counterpart->remote + " " + counterpart->name, push));
    remote_deleted = true;
  }
  if (step != DeleteStep::Remote) {
    const std::string flag = force ? "-D" : "-d";
    const GitOutput local = run_git(root, {"branch", flag, "--end-of-options", name});
    if (!local.ok()) {
      // By now the remote branch may be gone, so the error text has to tell the user that half of
      // the work was done.
      const std::string suffix = remote_deleted ? " (o branch remoto já foi excluído)" : "";
      throw GitError("`git branch " + flag + " " + name + "` falhou (" + exit_status_text(local) + ")" + suffix + ": " +
                     git_failure_output(local));
    }
    local_deleted = true;
  }
  nlohmann::ordered_json out;
  out["remoteDeleted"] = remote_deleted;
  out["localDeleted"] = local_deleted;
  return out;
}

}  // namespace korvane
