/*
 * Changes the index, the working tree and the last commit by running git on cleaned path lists or
 * messages. Each public operation checks the repository first, then its input, and only then
 * changes anything. Path lists go through a shared batching step, while deletion uses the
 * filesystem directly after asking git what is untracked.
 */
#include "git/staging.h"

#include <filesystem>

#include "git/branches_reader.h"
#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/project_paths.h"
#include "git/repo_guards.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Path bytes per git run: far below the system's limit on a command line.
constexpr std::size_t kBatchBytes = 512 * 1024;

// One run of `fixed`, `--` and the paths; a list too long for one command line is split into
// several runs, each checked.
void run_on_paths(const std::string& root, const GitArgs& fixed, const std::vector<std::string>& paths) {
  // The `do` loop takes at least one path per run, so an oversized path still moves the list on.
  // Each path counts one extra byte for its terminator: with 99-byte paths a run stops at 5242, so
  // 10000 paths take two runs. When a later run fails, the earlier ones stay applied.
  std::size_t next = 0;
  while (next < paths.size()) {
    GitArgs args = fixed;
    args.push_back("--");
    std::size_t bytes = 0;
    do {
      bytes += paths[next].size() + 1;
      args.push_back(paths[next++]);
    } while (next < paths.size() && bytes + paths[next].size() < kBatchBytes);
    run_git_checked(root, args);
  }
}

std::string require_message(const std::string& message) {
  std::string trimmed = trim_text(message);
  if (trimmed.empty()) throw GitError("mensagem de commit vazia");
  return trimmed;
}

void check_removable(const std::string& root, const std::string& path) {
  resolve_in_project(root, path);
  const GitOutput listed = run_git_checked(root, {"ls-files", "--others", "--exclude-standard", "-z", "--", path});
  bool untracked = false;
  // Only an exact match counts: for a folder git lists the files inside it, not the folder. `-z`
  // keeps unusual names unquoted, so they compare as written.
  for (auto piece : split_at(listed.out, '\0')) untracked = untracked || piece == path;
  if (!untracked) throw GitError("`" + path + "` não é um arquivo não rastreado (tracked, ignorado ou inexistente)");
  std::error_code error;
  // Looks at the entry itself, so a link to a regular file is still refused.
  const auto status = fs::symlink_status(fs::path(root) / path, error);
  if (error) throw GitError("arquivo `" + path + "` inacessível: " + error.message());
  if (status.type() != fs::file_type::regular) throw GitError("`" + path + "` não é um arquivo regular");
}

bool anything_staged(const std::string& root) {
  // Before the first commit every index entry is new, so a non-empty index means something is
  // staged.
  if (!has_commit(root)) return !run_git_checked(root, {"ls-files", "--cached", "-z"}).out.empty();
  const GitOutput diff = run_git(root, {"diff", "--cached", "--quiet"});
  if (diff.ok()) return false;
  // With `--quiet`, exit 0 means no difference and 1 means there is one; other codes or a signal
  // are failures, not answers.
  if (diff.status == 1 && diff.signal == 0) return true;
  throw GitError(exit_failure_text("git diff --cached --quiet", diff));
}

}  // namespace

std::vector<std::string> collect_pathspecs(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& path : paths) {
    std::string trimmed = trim_text(path);
    if (!trimmed.empty()) out.push_back(std::move(trimmed));
  }
  if (out.empty()) throw GitError("nenhum arquivo informado");
  return out;
}

void git_add_paths(const std::string& root, const std::vector<std::string>& paths) {
  require_git_repo(root);
  run_on_paths(root, {"add"}, collect_pathspecs(paths));
}

// Resets the index entries to HEAD and leaves the files in the working tree as they are.
void git_unstage_paths(const std::string& root, const std::vector<std::string>& paths) {
  require_git_repo(root);
  run_on_paths(root, {"restore", "--staged"}, collect_pathspecs(paths));
}

// Copies the index version over the working file: unstaged edits are lost, staged ones survive.
void git_restore_paths(const std::string& root, const std::vector<std::string>& paths) {
  require_git_repo(root);
  run_on_paths(root, {"restore"}, collect_pathspecs(paths));
}

void git_remove_untracked_paths(const std::string& root, const std::vector<std::string>& paths) {
  require_git_repo(root);
  const auto collected = collect_pathspecs(paths);
  for (const auto& path : collected) check_removable(root, path);
  for (const auto& path : collected) {
    std::error_code error;
    // Removing a file that is already gone sets no error, so a path given twice passes. A real
    // error stops the loop, with the earlier files already deleted.
    fs::remove(fs::path(root) / path, error);
    if (error) throw GitError("não foi possível remover `" + path + "`: " + error.message());
  }
}

std::string git_commit_staged(const std::string& root, const std::string& message) {
  require_git_repo(root);
  const std::string text = require_message(message);
  if (!anything_staged(root)) throw GitError("nenhum arquivo staged para commitar");
  run_git_checked(root, {"commit", "-m", text});
  return head_short(root);
}

nlohmann::ordered_json git_amend_last_commit(const std::string& root, const std::string& message, bool allow_published) {
  require_git_repo(root);
  const std::string text = require_message(message);
  if (!has_commit(root)) throw GitError("nenhum commit para corrigir");
  if (!allow_published) {
    const BranchesInfo branches = read_branches(root);
    if (!branches.detached && branches.upstream && branches.upstream_ref) {
      // HEAD being an ancestor of the upstream means the upstream already contains this commit.
      // Exit 0 answers "published" with nothing changed, 1 lets the amend go on, and the rest
      // throws.
      const GitOutput ancestor = run_git(root, {"merge-base", "--is-ancestor", "--end-of-options", "HEAD", *branches.upstream_ref});
      if (ancestor.ok()) return {{"status", "published"}, {"upstream", *branches.upstream}};
      if (ancestor.status != 1 || ancestor.signal != 0)
        throw GitError(exit_failure_text("git merge-base --is-ancestor", ancestor));
    }
  }
  // Amending also takes in whatever is staged, and an empty index difference is fine, since the
  // message alone may change.
  run_git_checked(root, {"commit", "--amend", "-m", text});
  return {{"status", "amended"}, {"hash", head_short(root)}};
}

}  // namespace korvane
