/*
 * Carries out the three ends of a worktree using git, the store and the running set: merging its
 * branch, marking it kept, or deleting it. Public calls take an id, read its row and check the
 * status or the running set before they act. Integration commits pending files on the worktree's
 * branch, merges from the main tree, then marks the row `integrada`. Discard clears the git
 * registration, the folder, the branch and the row, in that order. Expected refusals travel as
 * Failure; a GitError that escapes the inner functions is turned into one by the public wrappers.
 */
#include "worktree/worktree_fate.h"

#include <algorithm>
#include <optional>

#include "files/item_operations.h"
#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/merge_rebase.h"
#include "git/repo_guards.h"
#include "lifecycle/lifecycle_state.h"
#include "platform/canonical_path.h"
#include "util/path_components.h"
#include "worktree/worktree_executions.h"
#include "worktree/worktree_paths.h"
#include "worktree/worktree_scan.h"

namespace korvane {
namespace {

// Integration and discard both refuse a branch that lacks this prefix; `rfind(kBranchPrefix, 0) ==
// 0` is the starts-with test.
constexpr const char* kBranchPrefix = "korvane/";

// Links are not followed, so a dangling link still counts as present. A path whose status cannot
// be read has another type than not_found, so it is not mistaken for one that is gone.
bool exists_at(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// The main tree's branch; none when HEAD is detached.
std::optional<std::string> current_branch(const std::string& project) {
  // With -q, git exits non-zero without a message on a detached HEAD; --short gives `main` rather
  // than `refs/heads/main`, the form compared with the row's base branch.
  const GitOutput output = run_git(project, {"symbolic-ref", "-q", "--short", "HEAD"});
  std::string branch = decode_trimmed(output.out);
  if (!output.ok() || branch.empty()) return std::nullopt;
  return branch;
}

// A null lifecycle counts as an idle main tree. Projects are matched as exact text, unlike the
// running worktrees.
bool main_tree_busy(const LifecycleState* lifecycle, const std::string& project) {
  if (!lifecycle) return false;
  const auto active = list_active_executions(*lifecycle);
  return std::any_of(active.begin(), active.end(), [&](const ActiveExecution& e) { return e.project == project; });
}

nlohmann::ordered_json integrate_result(const std::string& status, const MergeResult& merge,
                                        const std::optional<std::string>& commit) {
  nlohmann::ordered_json out;
  out["status"] = status;
  out["head"] = merge.head;
  // The four keys are present whatever the status: the conflict list is empty unless the merge was
  // aborted for conflicts, and `commit` is null when no pending files were committed.
  out["conflicts"] = status == "conflict_aborted" ? merge.conflicts : std::vector<std::string>{};
  out["commit"] = commit ? nlohmann::ordered_json(*commit) : nlohmann::ordered_json(nullptr);
  return out;
}

// Commits every pending file of the worktree on its own branch; answers the new commit.
Result<std::string> commit_pending_files(const WorktreeRow& row) {
  // The full ref is compared before anything is staged. On a detached HEAD the output is empty,
  // and after a checkout inside the worktree it names another branch; in both cases the commit
  // would land where the later merge of `row.branch` does not look.
  const GitOutput head = run_git(row.path, {"symbolic-ref", "-q", "HEAD"});
  if (decode_trimmed(head.out) != "refs/heads/" + row.branch)
    return Failure{"A worktree não está na branch `" + row.branch + "`; o commit das alterações foi recusado."};
  try {
    // Stages deletions and untracked files as well as edits, so the commit holds all that is not
    // ignored.
    run_git_checked(row.path, {"add", "-A"});
    run_git_checked(row.path, {"commit", "-q", "-m", worktree_commit_message(row)});
  } catch (const GitError& e) {
    return Failure{std::string("Falha ao commitar as alterações da worktree: ") + e.what()};
  }
  // Outside the try block, so a failure here reaches the handler in worktree_integrate.
  return decode_trimmed(run_git_checked(row.path, {"rev-parse", "HEAD"}).out);
}

// Merges the branch; a merge that failed and stayed in progress is aborted, never left behind.
Result<nlohmann::ordered_json> merge_into_main(Store& store, const WorktreeRow& row,
                                               const std::optional<std::string>& commit) {
  const std::string& project = row.project_path;
  // Remembered before the merge so that the error path aborts only a merge begun by this call, not
  // one already in progress in the user's tree.
  const bool merging_before = merge_head_exists(project);
  MergeResult merge;
  try {
    merge = merge_branch(project, row.branch);
  } catch (const GitError& e) {
    std::string error = std::string("Falha ao integrar: ") + e.what();
    if (!merging_before && merge_head_exists(project)) {
      // Runs unchecked so that a failed abort is appended to the merge error instead of replacing
      // it.
      const GitOutput abort = run_git(project, {"merge", "--abort"});
      if (!abort.ok()) error += "; o merge não pôde ser abortado: " + exit_failure_text("git merge --abort", abort);
    }
    return Failure{error};
  }
  // A conflict is answered as a result, not a Failure. The row keeps its status, so integration
  // can be asked for again, and a commit just made from pending files stays on the worktree's
  // branch and is reported.
  if (merge.status == "conflict") {
    try {
      run_git_checked(project, {"merge", "--abort"});
    } catch (const GitError& e) {
      return Failure{std::string("Conflito ao integrar e o merge não pôde ser abortado: ") + e.what()};
    }
    return integrate_result("conflict_aborted", merge, commit);
  }
  // Marked only after the merge has succeeded, because an `integrada` row is refused any further
  // integration.
  if (auto marked = worktree_set_status(store, row.id, "integrada"); !marked) return marked.failure();
  return integrate_result(merge.status, merge, commit);
}

Result<nlohmann::ordered_json> integrate(Store& store, WorktreeExecutions& executions, const LifecycleState* lifecycle,
                                         const std::string& id, bool commit_pending) {
  // This first read only supplies the path and project for the busy checks. The row is read again
  // after them, and the decisions below rest on that second read.
  auto first = worktree_get_or_missing(store, id);
  if (!first) return first.failure();
  if (executions.is_running(first->path)) return Failure{kWorktreeBusy};
  // Looked up here but answered only after the branch and clean-tree checks, so their messages
  // come first.
  const bool main_busy = main_tree_busy(lifecycle, first->project_path);
  auto row = worktree_get_or_missing(store, id);
  if (!row) return row.failure();
  const std::string& branch = row->branch;
  // An `ativa` row is busy even when the running set does not hold its path.
  if (row->status == "ativa") return Failure{kWorktreeBusy};
  if (row->status == "integrada")
    return Failure{"A worktree `" + branch + "` já foi integrada; só é possível ver as alterações ou descartá-la."};
  if (row->status != "concluida" && row->status != "mantida")
    return Failure{"A worktree `" + branch + "` está com status `" + row->status + "` e não pode ser integrada."};
  const std::string& project = row->project_path;
  require_git_repo(project);
  if (row->base_branch.empty() || branch.rfind(kBranchPrefix, 0) != 0)
    return Failure{"A worktree `" + branch + "` não tem branch de origem registrada; não é possível integrar."};
  const std::string& base = row->base_branch;
  const auto current = current_branch(project);
  if (!current)
    return Failure{"A árvore principal está com HEAD destacado, mas a worktree foi criada a partir de `" + base +
                   "`; faça checkout de `" + base + "` para integrar."};
  if (*current != base)
    return Failure{"A árvore principal está na branch `" + *current + "`, mas a worktree foi criada a partir de `" + base +
                   "`; faça checkout de `" + base + "` para integrar."};
  // Porcelain output has one entry for each change, so empty means clean. Untracked files are left
  // out and do not block the merge.
  if (!run_git_checked(project, {"status", "--porcelain=v2", "--untracked-files=no"}).out.empty())
    return Failure{"A árvore principal tem alterações não commitadas em arquivos rastreados; faça commit delas antes de integrar."};
  if (main_busy) return Failure{"Há um run ou uma sessão em execução na árvore principal; aguarde o fim antes de integrar."};
  if (!branch_exists(project, branch))
    return Failure{"A branch `" + branch + "` da worktree não existe mais; não é possível integrar."};

  // Counted after the main-tree checks, since this may lead to the first write. With zero pending
  // files no commit is made and `commit` stays empty.
  auto pending = read_dirty_file_count(row->path);
  if (!pending) return Failure{"Falha ao ler as alterações da worktree: " + pending.error()};
  std::optional<std::string> commit;
  if (*pending > 0) {
    if (!commit_pending)
      return Failure{"A worktree tem " + std::to_string(*pending) +
                     " arquivo(s) não commitado(s); confirme o commit das alterações para integrar."};
    auto made = commit_pending_files(*row);
    if (!made) return made.failure();
    commit = std::move(*made);
  }
  return merge_into_main(store, *row, commit);
}

// The entry of git's list for the folder, compared as paths.
const GitWorktreeEntry* entry_for(const std::vector<GitWorktreeEntry>& entries, const std::string& path) {
  for (const auto& entry : entries)
    if (same_path(entry.path, path)) return &entry;
  return nullptr;
}

Result<> discard(Store& store, WorktreeExecutions& executions, const std::filesystem::path& data_dir, const std::string& id) {
  const auto running = executions.running_worktrees_snapshot();
  auto found = worktree_get_or_missing(store, id);
  if (!found) return found.failure();
  const WorktreeRow& row = *found;
  if (worktree_is_busy(row, running)) return Failure{kWorktreeBusy};

  const std::string folder = canonicalize_or_keep(worktrees_dir(data_dir, row.project_path).string());
  auto parent = path_components(row.path);
  if (!parent.empty()) parent.pop_back();
  // Being inside is not enough: the parent must be the folder itself. With `/d/worktrees/ab` as
  // folder, `/d/worktrees/ab/x` passes and `/d/worktrees/ab/x/y` is refused. This must precede the
  // forced removals below, which delete whatever the path holds.
  if (!is_strictly_inside(folder, row.path) || parent != path_components(folder))
    return Failure{"Recusado: `" + row.path + "` não está sob `" + folder + "`; o app só remove worktrees que ele criou."};
  if (!row.branch.empty()) {
    // The name is later given to `branch -D`, so it must have the prefix and come back from
    // validation unchanged. An empty branch skips both this check and the deletion.
    bool valid = row.branch.rfind(kBranchPrefix, 0) == 0;
    try {
      valid = valid && validate_branch_name(row.branch) == row.branch;
    } catch (const GitError&) {
      valid = false;
    }
    if (!valid)
      return Failure{"Recusado: a branch `" + row.branch + "` não é uma branch `" + kBranchPrefix + "*` criada pelo app."};
  }

  const std::string& project = row.project_path;
  // When the project folder is gone or has no git, the git steps are skipped and only the worktree
  // folder and the row are removed.
  const bool registered_in_git = is_directory_at(project) && has_git(project);
  if (registered_in_git) {
    const auto entries = parse_worktree_list(run_git_checked(project, {"worktree", "list", "--porcelain"}).out);
    if (const GitWorktreeEntry* entry = entry_for(entries, row.path)) {
      // Checked ahead of both routes below: a single --force does not remove a locked worktree,
      // and prune passes over it.
      if (entry->locked)
        return Failure{"Recusado: a worktree `" + row.path +
                       "` está bloqueada no git; desbloqueie-a (git worktree unlock) antes de descartar."};
      if (exists_at(row.path)) {
        try {
          // --force accepts modified and untracked files; --end-of-options keeps the path from
          // being read as an option.
          run_git_checked(project, {"worktree", "remove", "--force", "--end-of-options", row.path});
        } catch (const GitError& e) {
          return Failure{std::string("Falha ao remover a worktree: ") + e.what()};
        }
      } else {
        // The folder is already gone, so only git's registration is left. Prune takes no path and
        // clears the whole repository's stale entries, so each one must lie under the app's
        // folder: a prunable `/mnt/usb/wt` refuses the discard. The row's own path is added in
        // case git did not list it as prunable.
        std::vector<std::string> pruned;
        for (const auto& other : entries)
          if (other.prunable) pruned.push_back(other.path);
        pruned.push_back(row.path);
        for (const auto& path : pruned)
          if (!is_strictly_inside(folder, path))
            return Failure{"Recusado: `git worktree prune` também removeria `" + path +
                           "`, que não é uma worktree do app; remova-a manualmente."};
        try {
          run_git_checked(project, {"worktree", "prune"});
        } catch (const GitError& e) {
          return Failure{std::string("Falha ao limpar a worktree: ") + e.what()};
        }
      }
    }
  }
  // Looked at again because the folder may exist without being registered in git, in which case
  // nothing above removed it.
  if (exists_at(row.path))
    if (auto error = remove_item_no_follow(row.path)) return Failure{"Falha ao remover `" + row.path + "`: " + *error};
  // Comes after the registration is cleared, since git refuses to delete a branch checked out in a
  // worktree. -D also drops commits that were not merged.
  if (registered_in_git && !row.branch.empty() && branch_exists(project, row.branch)) {
    try {
      run_git_checked(project, {"branch", "-D", "--end-of-options", row.branch});
    } catch (const GitError& e) {
      return Failure{"Falha ao apagar a branch `" + row.branch + "`: " + e.what()};
    }
  }
  // Last, so that after a failure above the row is still there and another discard can pick up
  // from what remains.
  return worktree_delete(store, id);
}

}  // namespace

// A session with command `review` and id `s7` gives `korvane: review s7`; an id that trims to
// nothing leaves no blank at the end.
std::string worktree_commit_message(const WorktreeRow& row) {
  const std::string label = row.kind == "run" ? "run" : row.command.value_or("session");
  const std::string execution = row.execution_id ? trim_text(*row.execution_id) : std::string();
  return "korvane: " + label + (execution.empty() ? "" : " " + execution);
}

Result<nlohmann::ordered_json> worktree_integrate(Store& store, WorktreeExecutions& executions,
                                                  const LifecycleState* lifecycle, const std::string& id,
                                                  bool commit_pending) {
  try {
    return integrate(store, executions, lifecycle, id, commit_pending);
  } catch (const GitError& e) {
    return Failure{e.what()};
  }
}

Result<nlohmann::ordered_json> worktree_keep(Store& store, WorktreeExecutions& executions, const std::string& id) {
  const auto running = executions.running_worktrees_snapshot();
  auto row = worktree_get_or_missing(store, id);
  if (!row) return row.failure();
  if (worktree_is_busy(*row, running)) return Failure{kWorktreeBusy};
  // Keeping twice is refused, as the second call finds `mantida`; integration accepts either
  // status.
  if (row->status != "concluida")
    return Failure{"Só uma worktree concluída pode ser mantida; `" + row->branch + "` está com status `" + row->status + "`."};
  if (auto kept = worktree_set_status(store, id, "mantida"); !kept) return kept.failure();
  // Read again so that the record carries the new status, not the one in the row read earlier.
  auto kept_row = worktree_get_or_missing(store, id);
  if (!kept_row) return kept_row.failure();
  return worktree_record_from_row(*kept_row, commits_ahead(kept_row->project_path, *kept_row),
                                  dirty_file_count(kept_row->path), std::nullopt);
}

Result<> worktree_discard(Store& store, WorktreeExecutions& executions, const std::filesystem::path& data_dir,
                          const std::string& id) {
  // Catches what discard leaves unhandled, such as a failing `git worktree list`.
  try {
    return discard(store, executions, data_dir, id);
  } catch (const GitError& e) {
    return Failure{e.what()};
  }
}

}  // namespace korvane
