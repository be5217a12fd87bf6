/*
 * Answers small questions about a repository, mostly by the exit status of a short git run, and
 * throws where a command must not go on. The folder check and the user's branch-name check start
 * no git.
 */
#include "git/repo_guards.h"

#include <filesystem>
#include <string_view>

#include "git/git_runner.h"
#include "git/git_text.h"

namespace korvane {

namespace fs = std::filesystem;

bool has_git(const std::string& dir) {
  std::error_code error;
  return fs::exists(fs::path(dir) / ".git", error);
}

void require_git_repo(const std::string& root) {
  std::error_code error;
  // The error code overload keeps an unreadable path from throwing a filesystem exception; it
  // counts as no folder.
  if (root.empty() || !fs::is_directory(root, error)) throw GitError("pasta `" + root + "` não existe");
  if (!has_git(root)) throw GitError("sem-git");
}

std::string validate_branch_name(const std::string& raw) {
  const std::string name = trim_text(raw);
  const std::string refused = "branch `" + name + "` inválido: nome não pode ";
  if (name.empty()) throw GitError("nome de branch vazio");
  if (name.front() == '-') throw GitError(refused + "começar por `-`");
  if (holds_white_space(name)) throw GitError(refused + "conter espaço");
  if (name.find("..") != std::string::npos) throw GitError(refused + "conter `..`");
  // Names the first refused character in the text: `a^b~c` reports `^`.
  const auto bad = name.find_first_of("*:?[\\^~");
  if (bad != std::string::npos) throw GitError(refused + "conter `" + name[bad] + "`");
  return name;
}

bool check_ref_format_branch(const std::string& dir, const std::string& name) {
  if (name.starts_with('-')) return false;  // never let a name reach git as an option
  const GitOutput output = run_git(dir, {"check-ref-format", "--branch", name});
  // `--branch` expands shorthand such as `@{-1}` into an earlier branch's name, so success alone
  // is not enough and the output must equal the input.
  return output.ok() && decode_trimmed(output.out) == name;
}

bool branch_exists(const std::string& dir, const std::string& branch) {
  return run_git(dir, {"rev-parse", "--verify", "-q", "refs/heads/" + branch}).ok();
}

// On a branch without commits HEAD names a ref that does not exist yet, so verification fails.
bool has_commit(const std::string& dir) { return run_git(dir, {"rev-parse", "--verify", "-q", "HEAD"}).ok(); }

std::string head_short(const std::string& dir) {
  return decode_trimmed(run_git_checked(dir, {"rev-parse", "--short", "HEAD"}).out);
}

bool merge_head_exists(const std::string& dir) {
  return run_git(dir, {"rev-parse", "-q", "--verify", "MERGE_HEAD"}).ok();
}

}  // namespace korvane
