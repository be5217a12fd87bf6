/*
 * Runs git's network commands for the branch that is checked out and answers with JSON holding the
 * branch and git's output. Each operation opens the same way, reading the branch picture once and
 * refusing a detached HEAD, then checks what it needs before any network run starts. Refusals and
 * failed runs leave as `GitError`, so a returned object means that git succeeded.
 */
#include "git/remote_ops.h"

#include <algorithm>

#include "git/branches_reader.h"
#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/repo_guards.h"

namespace korvane {
namespace {

// `current` is a plain copy of the branch name, filled only after the optional in `branches` is
// known to hold one.
struct Opening {
  BranchesInfo branches;
  std::string current;
};

// The common opening: the repository guard, the branch picture, and a refusal on a detached
// HEAD; with `no_commit_text`, also a refusal when the branch has no commit yet.
Opening open_branch(const std::string& root, const std::string& detached_text, const std::string& no_commit_what = "") {
  require_git_repo(root);
  Opening opening{read_branches(root), ""};
  if (!opening.branches.current || opening.branches.detached) throw GitError(detached_text);
  opening.current = *opening.branches.current;
  // An empty `no_commit_what` skips this check: fetching passes none, as it can work on a branch
  // without commits.
  if (!no_commit_what.empty() && !has_commit(root))
    throw GitError("branch `" + opening.current + "` ainda não tem commit: nada a " + no_commit_what);
  return opening;
}

// Turns a failed exit into an exception, so callers handle only successful output; `limit` is in
// seconds.
GitOutput network_run(const std::string& root, const GitArgs& args, unsigned limit, const std::string& failure_label) {
  GitOutput output = run_git_with_timeout(root, args, limit);
  if (!output.ok()) throw GitError(exit_failure_text(failure_label, output));
  return output;
}

// `git config --get` exits non-zero for an unset key, so the exit status answers and the value is
// not looked at.
bool setting_present(const std::string& root, const std::string& key) {
  return run_git(root, {"config", "--get", key}).ok();
}

// git refuses to pull a diverged branch until a strategy is chosen; with none configured the
// pull merges, which is git's traditional default. A strategy chosen for the branch itself
// counts as chosen: git reads it before the general one.
GitArgs pull_args(const std::string& root, const std::string& branch) {
  // Presence alone counts, so even `pull.rebase=false` leads to a bare `pull`. For branch `main`
  // the keys tried are `branch.main.rebase`, `pull.rebase` and `pull.ff`.
  for (const std::string& key : {std::string("branch.") + branch + ".rebase", std::string("pull.rebase"), std::string("pull.ff")})
    if (setting_present(root, key)) return {"pull"};
  return {"pull", "--no-rebase"};
}

}  // namespace

nlohmann::ordered_json fetch_current(const std::string& root, const RemoteTimeLimits& limits) {
  const Opening o = open_branch(root, "HEAD desanexado: busque o remoto a partir de um branch");
  if (!o.branches.upstream) throw GitError("branch `" + o.current + "` sem upstream: nada a buscar");
  // The remote comes from the configuration rather than from splitting the upstream text, since a
  // remote's name may itself hold a slash. An unset key yields empty output, which the next check
  // refuses.
  const std::string remote = decode_trimmed(run_git(root, {"config", "--get", "branch." + o.current + ".remote"}).out);
  const auto& remotes = o.branches.remotes;
  // A branch that tracks another local branch has `.` as its remote, which is not in the list and
  // is refused here.
  if (remote.empty() || std::find(remotes.begin(), remotes.end(), remote) == remotes.end())
    throw GitError("upstream `" + *o.branches.upstream + "` não aponta para um remoto configurado");
  const GitOutput fetch = network_run(root, {"fetch", "--end-of-options", remote}, limits.fetch, "git fetch");
  nlohmann::ordered_json out;
  out["branch"] = o.current;
  out["upstream"] = *o.branches.upstream;
  out["output"] = git_failure_output(fetch);
  return out;
}

// A missing upstream is not checked here: git's own refusal comes back through `network_run` as
// the failure text.
nlohmann::ordered_json pull_current(const std::string& root, const RemoteTimeLimits& limits) {
  const Opening o = open_branch(root, "HEAD desanexado: baixe do remoto a partir de um branch", "baixar");
  const GitOutput pull = network_run(root, pull_args(root, o.current), limits.pull, "git pull");
  nlohmann::ordered_json out;
  out["branch"] = o.current;
  out["output"] = git_failure_output(pull);
  return out;
}

nlohmann::ordered_json push_current(const std::string& root, const RemoteTimeLimits& limits) {
  const Opening o = open_branch(root, "HEAD desanexado: faça push a partir de um branch", "enviar");
  if (!o.branches.upstream) throw GitError("branch `" + o.current + "` sem upstream: use Publicar branch");
  // A bare push leaves the choice of destination to git's configuration, such as `push.default`.
  const GitOutput push = network_run(root, {"push"}, limits.push, "git push");
  nlohmann::ordered_json out;
  out["branch"] = o.current;
  out["upstream"] = *o.branches.upstream;
  out["output"] = git_failure_output(push);
  return out;
}

// A failed pull throws before the push starts. When the push fails, the pulled changes stay in
// place and only the push failure is reported. Each step has its own limit, so the defaults allow
// up to 120 + 120 = 240 seconds.
nlohmann::ordered_json sync_current(const std::string& root, const RemoteTimeLimits& limits) {
  const Opening o = open_branch(root, "HEAD desanexado: sincronize a partir de um branch", "sincronizar");
  const GitOutput pull = network_run(root, pull_args(root, o.current), limits.pull, "git pull");
  const GitOutput push = network_run(root, {"push"}, limits.push, "git push");
  nlohmann::ordered_json out;
  out["branch"] = o.current;
  out["pull"] = git_failure_output(pull);
  out["push"] = git_failure_output(push);
  return out;
}

nlohmann::ordered_json publish_current(const std::string& root, const RemoteTimeLimits& limits) {
  const Opening o = open_branch(root, "HEAD desanexado: publique a partir de um branch", "publicar");
  const BranchesInfo& b = o.branches;
  if (b.upstream) throw GitError("branch `" + o.current + "` já tem upstream (" + *b.upstream + ")");
  if (b.remotes.empty()) throw GitError("nenhum remoto configurado");
  const auto remote = pick_publish_remote(b.remotes, b.push_default);
  // The picked name must also be among the configured remotes, so a push default that names none
  // of them is refused.
  const bool configured = remote && std::find(b.remotes.begin(), b.remotes.end(), *remote) != b.remotes.end();
  if (!configured || remote->starts_with('-')) throw GitError("sem remoto de destino: defina remote.pushDefault ou crie origin");
  // Full ref names on both sides keep a tag with the same name from making the push ambiguous.
  const std::string refspec = "refs/heads/" + o.current + ":refs/heads/" + o.current;
  const GitOutput push = network_run(root, {"push", "-u", "--end-of-options", *remote, refspec}, limits.push, "git push");
  nlohmann::ordered_json out;
  out["branch"] = o.current;
  out["remote"] = *remote;
  // Put together from the names just pushed, without asking git again; `-u` has recorded this
  // upstream.
  out["upstream"] = *remote + "/" + o.current;
  out["output"] = git_failure_output(push);
  return out;
}

}  // namespace korvane
