// Why the commit card's actions are unavailable, first reason that applies; and its labels.
import { translate } from "../base/translate";
import type { BranchesInfo, GitStatus, LogEntry } from "./git_types";

export interface CommitContext {
  message: string;
  status: GitStatus | null;
  busy: boolean;
  branches: BranchesInfo | null;
  log: LogEntry[];
  conflicts: string[];
}

export function commitDisabledReason(context: CommitContext): string | null {
  if (context.busy) return translate("git.commit.reason.running");
  if (context.branches?.rebaseInProgress) return translate("git.commit.reason.rebase");
  if (context.conflicts.length > 0) return translate("git.conflicts.resolveFirst");
  if (context.message.trim() === "") return translate("git.commit.reason.noMessage");
  if (!context.status || context.status.staged.length === 0) return translate("git.commit.reason.nothingStaged");
  return null;
}

export interface CommitMenuReasons {
  commit: string | null;
  sync: string | null;
  push: string | null;
  amend: string | null;
}

export function commitMenuReasons(context: CommitContext): CommitMenuReasons {
  const commit = commitDisabledReason(context);
  const branches = context.branches;
  let sync = commit;
  if (sync === null) {
    if (!branches) sync = translate("git.unknown");
    else if (branches.detached) sync = translate("git.branch.detached");
    else if (!branches.upstream) sync = translate("git.commit.reason.noUpstream");
  }
  let push = sync;
  if (push === null && (branches?.behind ?? 0) > 0) push = translate("git.commit.reason.behind");
  let amend: string | null = null;
  if (context.busy) amend = translate("git.commit.reason.running");
  else if (branches?.rebaseInProgress) amend = translate("git.commit.reason.rebase");
  else if (context.message.trim() === "") amend = translate("git.commit.reason.noMessage");
  else if (context.log.length === 0) amend = translate("git.commit.reason.noCommit");
  return { commit, sync, push, amend };
}

/** The current branch, else the short hash of the head entry (or the first), else null. */
export function headLabel(branches: BranchesInfo | null, log: LogEntry[]): string | null {
  if (branches && !branches.detached && branches.current) return branches.current;
  const head = log.find((entry) => entry.head) ?? log[0];
  return head ? head.hash.slice(0, 7) : null;
}

export function commitButtonText(branches: BranchesInfo | null, log: LogEntry[], concludesMerge: boolean): string {
  if (concludesMerge) return translate("git.commit.concludeMerge");
  const label = headLabel(branches, log);
  return label === null ? translate("git.op.commit") : translate("git.commit.button", { branch: label });
}

/** The files the commit will include: the staged ones, else the unstaged and untracked ones. */
export function commitFileCount(status: GitStatus | null): number {
  if (!status) return 0;
  return status.staged.length > 0 ? status.staged.length : status.unstaged.length + status.untracked.length;
}
