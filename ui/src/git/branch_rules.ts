// Which branch actions are available (first reason that applies) and the default merge target.
import { translate } from "../base/translate";
import type { BranchesInfo, GitStatus } from "./git_types";

export interface BranchMenuReasons {
  newBranch: string | null;
  merge: string | null;
  rebase: string | null;
  stash: string | null;
  pull: string | null;
  pullRequest: string;
  deleteBranch: string | null;
}

export function branchMenuReasons(branches: BranchesInfo | null, status: GitStatus | null, busy: boolean): BranchMenuReasons {
  const pullRequest = translate("git.branch.reason.pullRequest");
  const all = (reason: string): BranchMenuReasons => ({
    newBranch: reason,
    merge: reason,
    rebase: reason,
    stash: reason,
    pull: reason,
    pullRequest,
    deleteBranch: reason,
  });
  if (busy) return all(translate("git.commit.reason.running"));
  if (!branches) return all(translate("git.branch.reason.unknown"));
  const others = branches.branches.filter((name) => name !== branches.current);
  let rebase: string | null = null;
  if (branches.rebaseInProgress || branches.mergeInProgress) rebase = translate("git.branch.reason.inProgress");
  else if (branches.detached) rebase = translate("git.branch.reason.detached");
  else if (!branches.rebaseBase) rebase = translate("git.branch.reason.noBase");
  else if (branches.remoteDefault === `origin/${branches.current}`) rebase = translate("git.branch.reason.isBase", { base: branches.rebaseBase });
  else if ((branches.publishedSinceBase ?? 0) > 0) rebase = translate("git.branch.reason.published");
  const changes = status ? status.staged.length + status.unstaged.length + status.untracked.length : 0;
  let pull: string | null = null;
  if (branches.detached) pull = translate("git.branch.reason.detached");
  else if (!branches.upstream) pull = translate("git.branch.reason.noUpstream");
  return {
    newBranch: null,
    merge: others.length === 0 ? translate("git.branch.reason.noOthers") : null,
    rebase,
    stash: changes === 0 ? translate("git.branch.reason.nothingToStash") : null,
    pull,
    pullRequest,
    deleteBranch: branches.branches.length <= 1 ? translate("git.branch.reason.onlyBranch") : null,
  };
}

export function defaultMergeTarget(branches: BranchesInfo): string | null {
  const local = new Set(branches.branches);
  if (branches.remoteDefault) {
    const slash = branches.remoteDefault.indexOf("/");
    const name = slash >= 0 ? branches.remoteDefault.slice(slash + 1) : branches.remoteDefault;
    if (local.has(name)) return name;
  }
  if (local.has("main")) return "main";
  if (local.has("master")) return "master";
  const others = branches.branches.filter((name) => name !== branches.current);
  return others.length === 1 ? others[0] : null;
}
