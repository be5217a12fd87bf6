// The git actions of the interface: each calls the backend's commands through the operation frame.
import { errorText, invokeCommand } from "../base/adapter";
import { plural, translate } from "../base/translate";
import { refreshGit } from "./git_refresh";
import { bumpWorktreeChange, currentProjectPath, gitSlice, recordResult, setGit } from "./git_slice";
import { runInlineOperation, runPanelOperation, type InlineAnswer } from "./git_operation";
import type { CommitFile, Hunk, OperationKind } from "./git_types";

export function stagePaths(root: string, paths: string[]): Promise<boolean> {
  return runPanelOperation(root, "stage", 1, async () => {
    await invokeCommand("git_add", { root, paths });
  });
}

export function unstagePaths(root: string, paths: string[]): Promise<boolean> {
  return runPanelOperation(root, "unstage", 1, async () => {
    await invokeCommand("git_unstage", { root, paths });
  });
}

/** Stages every unstaged and untracked path; answers false without calling when there is none. */
export async function stageAll(root: string): Promise<boolean> {
  const status = gitSlice().status;
  const paths = status ? [...status.unstaged.map((entry) => entry.path), ...status.untracked] : [];
  if (paths.length === 0) return false;
  return stagePaths(root, paths);
}

async function commitStaged(root: string, message: string): Promise<string> {
  const hash = await invokeCommand<string | null>("git_commit", { root, message: message.trim() });
  return typeof hash === "string" ? hash : "";
}

/** Commits what is staged; answers the new hash ("" when none came back) or null on failure. */
export async function commit(root: string, message: string): Promise<string | null> {
  let hash = "";
  const ok = await runPanelOperation(root, "commit", 1, async () => {
    hash = await commitStaged(root, message);
    return { status: "ok", message: translate("git.op.done.commit", { hash }) };
  });
  return ok ? hash : null;
}

/** Commits, then pushes or syncs; the commit may stand even when the follow-up failed. */
export async function commitAndFollowUp(
  root: string,
  kind: "commitAndPush" | "commitAndSync",
  message: string,
): Promise<{ committed: boolean; ok: boolean }> {
  let committed = false;
  const ok = await runPanelOperation(root, kind, 2, async (steps) => {
    const hash = await commitStaged(root, message);
    committed = true;
    steps.advance(2);
    try {
      await invokeCommand(kind === "commitAndPush" ? "git_push" : "git_sync", { root });
    } catch (error) {
      const key = kind === "commitAndPush" ? "git.commit.push.failed" : "git.commit.sync.failed";
      throw new Error(translate(key, { hash, message: errorText(error) }));
    }
    const branches = gitSlice().branches;
    const branch = branches?.current ?? "";
    const message2 =
      kind === "commitAndPush"
        ? translate("git.op.done.commitAndPush", { branch, upstream: branches?.upstream ?? "" })
        : translate("git.op.done.sync", { branch });
    return { status: "ok", message: message2 };
  });
  return { committed, ok };
}

export type AmendAnswer = { kind: "amended"; hash: string } | { kind: "published"; upstream: string } | { kind: "error" };

/** Amends the last commit; a published one comes back for the caller to confirm. */
export async function amend(root: string, message: string, allowPublished: boolean): Promise<AmendAnswer> {
  setGit({ result: null, operation: { kind: "amend", step: 1, total: 1, startedAt: Date.now() } });
  let answer: { status?: string; hash?: string; upstream?: string } | null = null;
  let failure: string | null = null;
  try {
    answer = await invokeCommand("git_commit_amend", { root, message: message.trim(), allowPublished });
  } catch (error) {
    failure = errorText(error);
  }
  setGit({ operation: null });
  if (failure === null && answer?.status === "published") return { kind: "published", upstream: answer.upstream ?? "" };
  setGit({ error: null });
  await refreshGit(root);
  if (failure !== null || answer?.status !== "amended") {
    const text = failure ?? errorText(answer);
    setGit({ error: text });
    recordFailure("amend", text);
    return { kind: "error" };
  }
  recordSuccess("amend", translate("git.op.done.amend", { hash: answer.hash ?? "" }));
  return { kind: "amended", hash: answer.hash ?? "" };
}

export type CreateBranchAnswer =
  | { kind: "created"; branch: string }
  | { kind: "invalid"; reason: string; branch: string }
  | { kind: "error" };

/** Creates a branch and switches to it; an invalid name comes back for the caller to show. */
export async function createBranch(root: string, name: string): Promise<CreateBranchAnswer> {
  setGit({ result: null, operation: { kind: "createBranch", step: 1, total: 1, startedAt: Date.now() } });
  let answer: { status?: string; reason?: string; branch?: string } | null = null;
  let failure: string | null = null;
  try {
    answer = await invokeCommand("git_create_branch", { root, name });
  } catch (error) {
    failure = errorText(error);
  }
  setGit({ operation: null });
  if (failure === null && answer?.status === "invalid") {
    return { kind: "invalid", reason: answer.reason ?? "", branch: answer.branch ?? name };
  }
  setGit({ error: null });
  await refreshGit(root);
  if (failure !== null || answer?.status !== "created") {
    recordFailure("createBranch", failure ?? errorText(answer));
    return { kind: "error" };
  }
  const branch = answer.branch ?? name;
  recordSuccess("createBranch", translate("git.op.done.createBranch", { branch }));
  return { kind: "created", branch };
}

function recordSuccess(kind: OperationKind, message: string): void {
  const current = gitSlice().result;
  if (current?.kind === null && current.status === "error") return;
  recordResult(kind, "ok", message);
}

function recordFailure(kind: OperationKind, message: string): void {
  recordResult(kind, "error", message);
}

/** Puts the file back to the index's content (untracked: removes it). */
export function discardOne(root: string, path: string, untracked: boolean): Promise<boolean> {
  return runPanelOperation(root, "discard", 1, async (steps) => {
    steps.advance(1, untracked ? "removeUntracked" : "restore");
    await invokeCommand(untracked ? "git_remove_untracked" : "git_restore_worktree", { root, paths: [path] });
    bumpWorktreeChange(path);
  });
}

/** Restores every unstaged file, then removes every untracked one. */
export function discardAll(root: string): Promise<boolean> {
  const status = gitSlice().status;
  const tracked = status?.unstaged.map((entry) => entry.path) ?? [];
  const untracked = status?.untracked ?? [];
  const groups: Array<["restore" | "removeUntracked", string[]]> = [];
  if (tracked.length > 0) groups.push(["restore", tracked]);
  if (untracked.length > 0) groups.push(["removeUntracked", untracked]);
  return runPanelOperation(root, "discard", Math.max(groups.length, 1), async (steps) => {
    for (const [index, [call, paths]] of groups.entries()) {
      steps.advance(index + 1, call);
      await invokeCommand(call === "restore" ? "git_restore_worktree" : "git_remove_untracked", { root, paths });
      for (const path of paths) bumpWorktreeChange(path);
    }
  });
}

/** Reverts one change block of a working file; answers the failure text, or null. */
export async function revertHunk(root: string, path: string, hunk: Hunk): Promise<string | null> {
  setGit({ result: null, operation: { kind: "revertHunk", step: 1, total: 1, startedAt: Date.now() } });
  let failure: string | null = null;
  try {
    await invokeCommand("git_revert_hunk", { root, path, hunk });
  } catch (error) {
    failure = errorText(error);
  }
  setGit({ operation: null });
  await refreshGit(root);
  if (failure !== null) return failure;
  bumpWorktreeChange(path);
  recordSuccess("revertHunk", translate("git.op.done.generic", { op: translate("git.op.revertHunk") }));
  return null;
}

let commitFilesSeq = 0;

/** Expands a commit and loads its files; choosing the expanded one again collapses it. */
export async function selectCommit(root: string, hash: string): Promise<void> {
  commitFilesSeq += 1;
  const seq = commitFilesSeq;
  if (gitSlice().commitSelected === hash) {
    setGit({ commitSelected: null, commitFiles: null, commitFilesError: null, commitFile: null });
    return;
  }
  const project = currentProjectPath();
  setGit({ commitSelected: hash, commitFiles: null, commitFilesError: null, commitFile: null });
  try {
    const files = await invokeCommand<CommitFile[] | null>("git_commit_files", { root, hash });
    if (seq !== commitFilesSeq || currentProjectPath() !== project) return;
    setGit({ commitFiles: files ?? [] });
  } catch (error) {
    if (seq !== commitFilesSeq || currentProjectPath() !== project) return;
    setGit({ commitFilesError: errorText(error) });
  }
}

/** Runs one backend command as an inline action of the kind. */
export function inlineCommand<T = unknown>(root: string, kind: OperationKind, command: string, args: Record<string, unknown> = {}): Promise<InlineAnswer<T>> {
  return runInlineOperation(root, kind, 1, () => invokeCommand<T>(command, { root, ...args }));
}

/** The merge result line of a panel merge (a conflict is a warning). */
export function mergePanel(root: string, branch: string): Promise<boolean> {
  return runPanelOperation(root, "merge", 1, async () => {
    const answer = await invokeCommand<{ status?: string; conflicts?: string[] } | null>("git_merge", { root, branch });
    const current = gitSlice().branches?.current ?? "";
    if (answer?.status === "conflict") {
      return { status: "warning", message: plural("git.merge.conflicts", answer.conflicts?.length ?? 0, { branch }) };
    }
    if (answer?.status === "up_to_date") return { status: "ok", message: translate("git.op.done.mergeUpToDate", { branch, current }) };
    return { status: "ok", message: translate("git.op.done.merge", { branch, current }) };
  });
}

/** A panel checkout (the status bar's picker). */
export function checkoutPanel(root: string, branch: string): Promise<boolean> {
  return runPanelOperation(root, "checkout", 1, async () => {
    await invokeCommand("git_checkout", { root, branch });
    return { status: "ok", message: translate("git.op.done.checkout", { branch }) };
  });
}
