/*
 * Merges a branch into the current one, rebases the current branch onto its base, and previews
 * what a merge would bring. Both changing operations refuse unsuitable states first, then run git
 * and compare HEAD before and after to tell real work from nothing to do. A failed run is reported
 * as a conflict only if git left the operation open with unmerged files; any other failure is
 * thrown.
 */
#include "git/merge_rebase.h"

#include "git/branch_relations.h"
#include "git/branches_reader.h"
#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/repo_guards.h"

namespace korvane {

nlohmann::ordered_json MergeResult::to_json() const {
  nlohmann::ordered_json out;
  out["status"] = status;
  out["conflicts"] = conflicts;
  out["head"] = head;
  return out;
}

// Lists the unmerged paths. With `-z` git ends each path with NUL and does not quote it, so
// unusual file names come through intact.
std::vector<std::string> conflict_list(const std::string& root) {
  return split_nul_list(run_git_checked(root, {"diff", "--name-only", "--diff-filter=U", "-z"}).out);
}

MergeResult merge_branch(const std::string& root, const std::string& branch) {
  require_git_repo(root);
  const std::string name = validate_branch_name(branch);
  if (!branch_exists(root, name)) throw GitError("branch `" + name + "` não existe");
  if (read_branches(root).current == name) throw GitError("branch `" + name + "` já é o atual");
  if (!has_commit(root)) throw GitError("o repositório ainda não tem commit: nada em que mesclar");
  const std::string before = head_short(root);
  // A merge already open makes git refuse a new one; without this flag its old conflicts would be
  // reported as coming from this call.
  const bool merging_before = merge_head_exists(root);
  const GitOutput merge = run_git(root, {"merge", "--end-of-options", name});
  const std::string after = head_short(root);
  if (merge.ok()) return {after == before ? "up_to_date" : "merged", {}, after};
  if (!merging_before && merge_head_exists(root)) {
    auto conflicts = conflict_list(root);
    // A merge stopped by conflicts has made no commit, so HEAD is still `before`. The merge is
    // left open in the working tree.
    if (!conflicts.empty()) return {"conflict", std::move(conflicts), before};
  }
  throw GitError(exit_failure_text("git merge --end-of-options " + name, merge));
}

nlohmann::ordered_json rebase_current_branch(const std::string& root) {
  require_git_repo(root);
  const BranchesInfo b = read_branches(root);
  // Comes before the detached test because a running rebase detaches HEAD, which would otherwise
  // give the less helpful message.
  if (b.state.merge_in_progress || b.state.rebase_in_progress)
    throw GitError("já há um merge ou rebase em curso: conclua-o no terminal");
  if (!b.current || b.detached) throw GitError("HEAD desanexado: faça o rebase a partir de um branch");
  const std::string& current = *b.current;
  if (!has_commit(root)) throw GitError("branch `" + current + "` ainda não tem commit: nada a reaplicar");
  if (!b.rebase_base) throw GitError("branch `" + current + "` sem base de rebase (sem origin/HEAD e sem upstream)");
  const std::string& base = *b.rebase_base;
  // For example, on `main` with a remote default of `origin/main`, there is no separate base to
  // replay onto.
  if (b.remote_default == "origin/" + current)
    throw GitError("branch `" + current + "` é a própria base `" + base + "`: nada a reaplicar");
  // Rebasing rewrites the commits it replays, so ones already on the upstream would then need a
  // forced push.
  if (b.published_since_base && *b.published_since_base > 0)
    throw GitError("branch `" + current + "` tem " + std::to_string(*b.published_since_base) +
                   " commit(s) já publicados no upstream: o rebase exigiria push forçado");

  auto full_head = [&] { return decode_trimmed(run_git_checked(root, {"rev-parse", "HEAD"}).out); };
  const std::string before = full_head();
  // The full ref name keeps a local branch or tag with the same short name from being picked
  // instead.
  const GitOutput rebase = run_git(root, {"rebase", "--end-of-options", "refs/remotes/" + base});
  nlohmann::ordered_json out;
  if (!rebase.ok()) {
    // A rebase that failed before starting leaves no state behind and falls through to the throw,
    // as does one stopped without unmerged files.
    if (read_merge_rebase_state(root).rebase_in_progress) {
      auto conflicts = conflict_list(root);
      if (!conflicts.empty()) {
        out["status"] = "conflict";
        out["base"] = base;
        out["conflicts"] = conflicts;
        return out;
      }
    }
    throw GitError(exit_failure_text("git rebase --end-of-options refs/remotes/" + base, rebase));
  }
  out["status"] = full_head() == before ? "up_to_date" : "rebased";
  out["base"] = base;
  out["conflicts"] = nlohmann::ordered_json::array();
  return out;
}

nlohmann::ordered_json preview_branch(const std::string& root, const std::string& branch) {
  require_git_repo(root);
  const std::string name = validate_branch_name(branch);
  if (!branch_exists(root, name)) throw GitError("branch `" + name + "` não existe");
  const BranchesInfo b = read_branches(root);
  // Without a commit HEAD names nothing and the range could not be resolved, so every commit of
  // the branch counts.
  const std::uint32_t merge_count = has_commit(root) ? rev_list_count(root, {"rev-list", "--count", "HEAD..refs/heads/" + name})
                                                     : rev_list_count(root, {"rev-list", "--count", "refs/heads/" + name});
  const auto counterpart = branch_upstream(root, name, b.publish_remote);
  nlohmann::ordered_json out;
  out["branch"] = name;
  out["mergeCount"] = merge_count;
  out["unintegrated"] = unintegrated_count(root, name, counterpart);
  // Drops the 13 characters of `refs/remotes/`: `refs/remotes/origin/topic` becomes
  // `origin/topic`. Without a counterpart the field is null.
  out["remote"] = counterpart ? nlohmann::ordered_json(counterpart->ref.substr(13)) : nlohmann::ordered_json();
  return out;
}

}  // namespace korvane
