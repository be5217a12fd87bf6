// What the user does with worktrees: create one for a run or a session, integrate, keep or
// discard it, and dismiss its notice. Every failure ends as a text in `worktrees.error`.
import type { GitStatus } from "../git";
import { errorText, invokeCommand } from "../base/adapter";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { forgetWorktreeExecution } from "./worktree_executions";
import { isCurrent, loadWorktrees } from "./worktree_loads";
import type { IntegrateResult, WorktreeExecutionEntry, WorktreeNotice, WorktreeRecord } from "./worktree_types";

export function worktreeItems(): WorktreeRecord[] {
  return uiStore.getState().worktrees.items as WorktreeRecord[];
}

export function worktreeNotices(): WorktreeNotice[] {
  return uiStore.getState().worktrees.notices as WorktreeNotice[];
}

export async function createWorktree(project: string, kind: "run" | "session", slug: string, doc?: string | null): Promise<WorktreeRecord> {
  const args: Record<string, unknown> = { project, kind, slug };
  if (kind === "run" && doc) args.doc = doc;
  const record = await invokeCommand<WorktreeRecord | null>("worktree_create", args).catch((error) => {
    throw new Error(errorText(error));
  });
  if (!record) throw new Error(translate("worktree.create.noAnswer", { project }));
  if (isCurrent(project)) {
    uiStore.setSlice("worktrees", (worktrees) => ({
      items: [record, ...(worktrees.items as WorktreeRecord[]).filter((item) => item.id !== record.id)],
      error: null,
    }));
  }
  return record;
}

export async function integrateWorktree(id: string, commitPending: boolean): Promise<IntegrateResult | null> {
  uiStore.setSlice("worktrees", { integrateResult: null, error: null });
  let result: IntegrateResult | null = null;
  let failure: string | null = null;
  try {
    result = (await invokeCommand<IntegrateResult | null>("worktree_integrate", { id, commitPending })) ?? null;
  } catch (error) {
    failure = errorText(error);
  }
  await loadWorktrees();
  uiStore.setSlice("worktrees", { integrateResult: result, error: failure });
  return result;
}

export async function keepWorktree(id: string): Promise<WorktreeRecord | null> {
  try {
    const record = await invokeCommand<WorktreeRecord>("worktree_keep", { id });
    uiStore.setSlice("worktrees", (worktrees) => ({
      items: (worktrees.items as WorktreeRecord[]).map((item) => (item.id === id ? record : item)),
      error: null,
    }));
    return record;
  } catch (error) {
    uiStore.setSlice("worktrees", { error: errorText(error) });
    return null;
  }
}

function executionPathOf(id: string): string | null {
  const entries = uiStore.getState().executions.entries as Record<string, WorktreeExecutionEntry>;
  return Object.keys(entries).find((path) => entries[path].worktreeId === id) ?? null;
}

export async function discardWorktree(id: string): Promise<boolean> {
  const path = worktreeItems().find((item) => item.id === id)?.path ?? executionPathOf(id);
  try {
    await invokeCommand("worktree_discard", { id });
  } catch (error) {
    uiStore.setSlice("worktrees", { error: errorText(error) });
    return false;
  }
  uiStore.setSlice("worktrees", (worktrees) => ({
    items: (worktrees.items as WorktreeRecord[]).filter((item) => item.id !== id),
    notices: (worktrees.notices as WorktreeNotice[]).filter((notice) => notice.worktreeId !== id),
    error: null,
  }));
  if (path !== null) forgetWorktreeExecution(path);
  return true;
}

export function dismissWorktreeNotice(id: string): void {
  uiStore.setSlice("worktrees", (worktrees) => ({
    notices: (worktrees.notices as WorktreeNotice[]).filter((notice) => notice.worktreeId !== id),
  }));
}

/** The distinct staged, unstaged and untracked paths of a worktree folder, in that order. */
export async function uncommittedPaths(folder: string): Promise<string[]> {
  const status = await invokeCommand<GitStatus | null>("git_status", { root: folder });
  if (!status) return [];
  return [...new Set([...status.staged.map((entry) => entry.path), ...status.unstaged.map((entry) => entry.path), ...status.untracked])];
}
