// The sync button's action from the branch's state, the branch status line, and the conflicts
// that count while a merge or rebase is in progress.
import { plural, translate } from "../base/translate";
import type { BranchesInfo, GitOperation, GitStatus } from "./git_types";

export type SyncKind = "push" | "pull" | "sync" | "publish" | "upToDate";

export const SYNC_COMMANDS: Record<SyncKind, string> = {
  push: "git_push",
  pull: "git_pull",
  sync: "git_sync",
  publish: "git_publish",
  upToDate: "git_fetch",
};

export type SyncState =
  | { state: "running"; kind: SyncKind; label: string; title: string }
  | { state: "disabled"; kind: SyncKind | null; label: string; reason: string }
  | { state: "enabled"; kind: SyncKind; label: string; title: string; emphasised: boolean };

export function syncKind(branches: BranchesInfo): SyncKind {
  if (!branches.upstream) return "publish";
  const ahead = branches.ahead ?? 0;
  const behind = branches.behind ?? 0;
  if (ahead > 0 && behind > 0) return "sync";
  if (ahead > 0) return "push";
  if (behind > 0) return "pull";
  return "upToDate";
}

function kindLabel(kind: SyncKind, branches: BranchesInfo): string {
  return translate(`git.sync.label.${kind}`, { n: kind === "pull" ? branches.behind ?? 0 : branches.ahead ?? 0, ahead: branches.ahead ?? 0, behind: branches.behind ?? 0 });
}

export function publishReason(branches: BranchesInfo): string | null {
  if (branches.remotes.length === 0) return translate("git.publish.reason.noRemote");
  if (!branches.publishRemote) return translate("git.publish.reason.noTarget");
  return null;
}

export function syncAction(
  branches: BranchesInfo | null,
  operation: GitOperation | null,
  conflicts: boolean,
  running: SyncKind | null,
): SyncState {
  if (running !== null) {
    const label = translate(`git.sync.running.${running}`);
    return { state: "running", kind: running, label, title: label };
  }
  if (!branches) return { state: "disabled", kind: null, label: translate("git.op.sync"), reason: translate("git.branch.reason.unknown") };
  const kind = syncKind(branches);
  const label = kindLabel(kind, branches);
  const disabled = (reason: string): SyncState => ({ state: "disabled", kind, label, reason });
  if (conflicts) return disabled(translate("git.conflicts.resolveFirst"));
  if (branches.detached) return disabled(translate("git.sync.reason.detached"));
  if (operation) return disabled(translate("git.commit.reason.running"));
  if (kind === "publish") {
    const reason = publishReason(branches);
    if (reason) return disabled(reason);
  }
  return { state: "enabled", kind, label, title: translate(`git.sync.title.${kind}`), emphasised: kind !== "publish" && kind !== "upToDate" };
}

export function branchStatusLine(branches: BranchesInfo): { upstream: string | null; summary: string } {
  if (!branches.upstream) return { upstream: null, summary: translate("git.status.noUpstream") };
  const ahead = branches.ahead ?? 0;
  const behind = branches.behind ?? 0;
  let summary: string;
  if (ahead > 0 && behind > 0) summary = translate("git.status.both", { ahead, behind });
  else if (ahead > 0) summary = plural("git.status.ahead", ahead);
  else if (behind > 0) summary = plural("git.status.behind", behind);
  else summary = translate("git.status.upToDate");
  return { upstream: branches.upstream, summary };
}

/** The status's conflicts, only while a merge or a rebase is in progress. */
export function activeConflicts(status: GitStatus | null, branches: BranchesInfo | null): string[] {
  if (!status || !branches || !(branches.mergeInProgress || branches.rebaseInProgress)) return [];
  return status.conflicts;
}
