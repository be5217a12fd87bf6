/*
 * Sets work aside in git's stash, brings it back, and switches between or creates branches.
 * Stashes are handed out by commit hash and turned back into a list position only at the moment of
 * popping. Branch operations check names and existing refs before they run `git switch`. Most
 * refusals are thrown, but creating a branch answers with a status for a malformed or taken name.
 */
#include "git/stash_checkout.h"

#include <algorithm>

#include "git/branches_reader.h"
#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/repo_guards.h"
#include "git/status_reader.h"

namespace korvane {
namespace {

std::string normalized_stash_hash(const std::string& raw) {
  std::string hash = trim_text(raw);
  // The `unsigned char` parameter matters: `tolower` is undefined for the negative values that
  // non-ASCII bytes can take as `char`.
  std::transform(hash.begin(), hash.end(), hash.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool valid = hash.size() == 40 && std::all_of(hash.begin(), hash.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                     });
  if (!valid) throw GitError("stash `" + hash + "` inválido: esperado hash de 40 caracteres hexadecimais");
  return hash;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// `refs/stash` points at the newest stash and does not exist while there is none, which gives the
// empty answer.
std::optional<std::string> stash_top(const std::string& dir) {
  const GitOutput output = run_git(dir, {"rev-parse", "-q", "--verify", "refs/stash"});
  std::string hash = decode_trimmed(output.out);
  if (!output.ok() || hash.empty()) return std::nullopt;
  return hash;
}

// Newest first, so a hash's index in this list is the number in `stash@{n}`.
std::vector<std::string> stash_hashes(const std::string& dir) {
  return collect_lines(decode(run_git_checked(dir, {"stash", "list", "--format=%H"}).out));
}

nlohmann::ordered_json stash_changes(const std::string& root) {
  require_git_repo(root);
  // Counted before stashing, because the push clears these changes from the status.
  const std::size_t count = read_status(root).change_count();
  if (count == 0) throw GitError("nenhuma alteração: nada a guardar");
  const BranchesInfo branches = read_branches(root);
  // A detached HEAD has no branch name to show, so the abbreviated commit hash labels the stash.
  const std::string label = branches.current && !branches.detached ? *branches.current : head_short(root);
  const auto before = stash_top(root);
  run_git_checked(root, {"stash", "push", "--include-untracked", "-m", "korvane: " + label});
  const auto after = stash_top(root);
  // `git stash push` can exit with success and save nothing, so the proof is that the top of the
  // stash has changed.
  if (!after || after == before) throw GitError("`git stash push` não criou um stash");
  nlohmann::ordered_json out;
  out["stash"] = *after;
  out["files"] = count;
  return out;
}

void pop_stash(const std::string& root, const std::string& raw) {
  require_git_repo(root);
  const std::string hash = normalized_stash_hash(raw);
  const auto hashes = stash_hashes(root);
  const auto at = std::find(hashes.begin(), hashes.end(), hash);
  if (at == hashes.end()) throw GitError("stash `" + hash + "` não encontrado");
  // Positions shift with each push or drop, so this one comes from a list just read: with hashes
  // c, b, a, asking for b gives `stash@{1}`.
  const std::string ref = "stash@{" + std::to_string(at - hashes.begin()) + "}";
  const GitOutput pop = run_git(root, {"stash", "pop", ref});
  if (pop.ok()) return;
  const std::string failure = exit_failure_text("git stash pop " + ref, pop);
  // git drops the entry only after applying it without conflict. A hash still listed means the
  // stash is kept, and the `stash-conflict: ` prefix lets callers tell that case apart.
  if (contains(stash_hashes(root), hash)) throw GitError("stash-conflict: " + failure);
  throw GitError(failure);
}

void checkout_branch(const std::string& root, const std::string& branch) {
  require_git_repo(root);
  const std::string name = validate_branch_name(branch);
  if (!branch_exists(root, name)) throw GitError("branch `" + name + "` não existe");
  // With no current branch the optional is empty and equals no name, so the switch goes ahead.
  if (read_branches(root).current == name) throw GitError("branch `" + name + "` já é o atual");
  run_git_checked(root, {"switch", "--end-of-options", name});
}

nlohmann::ordered_json checkout_remote_branch(const std::string& root, const std::string& raw) {
  require_git_repo(root);
  const std::string text = trim_text(raw);
  if (text.empty() || text.front() == '-')
    throw GitError("branch remoto `" + text + "` inválido: nome não pode ser vazio nem começar por `-`");
  const BranchesInfo branches = read_branches(root);
  std::optional<std::string> remote;
  for (const auto& r : branches.remotes)
    if (text.size() > r.size() + 1 && text.starts_with(r + "/") && (!remote || r.size() > remote->size())) remote = r;
  if (!remote) throw GitError("branch remoto `" + text + "` não pertence a nenhum remoto configurado");
  const std::string name = validate_branch_name(text.substr(remote->size() + 1));
  const std::string tracking = *remote + "/" + name;
  // Only the tracking ref already in the repository is looked up; nothing is fetched.
  if (!run_git(root, {"rev-parse", "--verify", "-q", "refs/remotes/" + tracking}).ok())
    throw GitError("branch remoto `" + tracking + "` não existe");
  if (branch_exists(root, name)) throw GitError("branch local `" + name + "` já existe: troque para ele");
  // git's own `--track` refuses when the fetch rules of two remotes both match the tracking ref
  // (remotes `origin` and `origin/feature` for `origin/feature/x`); the remote chosen above is
  // recorded as the upstream directly instead.
  run_git_checked(root, {"switch", "--no-track", "-c", name, "--end-of-options", "refs/remotes/" + tracking});
  // These two settings together form the upstream: `branch.x.remote` names the remote and
  // `branch.x.merge` the branch as that remote knows it. They follow the switch, so if one fails
  // the new branch already exists and is checked out.
  run_git_checked(root, {"config", "--end-of-options", "branch." + name + ".remote", *remote});
  run_git_checked(root, {"config", "--end-of-options", "branch." + name + ".merge", "refs/heads/" + name});
  nlohmann::ordered_json out;
  out["branch"] = name;
  return out;
}

nlohmann::ordered_json create_branch(const std::string& root, const std::string& raw) {
  require_git_repo(root);
  const std::string name = trim_text(raw);
  auto invalid = [&](const char* reason) {
    nlohmann::ordered_json out;
    out["status"] = "invalid";
    out["reason"] = reason;
    out["branch"] = name;
    return out;
  };
  // The format is checked first, so `exists` is answered only for a well-formed name.
  if (name.empty() || name.front() == '-' || !check_ref_format_branch(root, name)) return invalid("format");
  if (branch_exists(root, name)) return invalid("exists");
  // The branch starts at the current HEAD, and uncommitted changes come along.
  run_git_checked(root, {"switch", "-c", name});
  nlohmann::ordered_json out;
  out["status"] = "created";
  out["branch"] = name;
  return out;
}

}  // namespace korvane
