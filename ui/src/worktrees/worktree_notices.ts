// The notice raised when a run or a conversation that works in a worktree ends, from the core
// dispatcher's worktree step.
import { installCoreHook } from "../base/core/core_hooks";
import type { CoreEvent } from "../base/core/core_event";
import { uiStore } from "../base/store";
import { currentProject, loadWorktrees } from "./worktree_loads";
import { worktreeOutcomeOfEvent } from "./worktree_rules";
import type { WorktreeExecutionEntry, WorktreeNotice } from "./worktree_types";

function putNotice(notice: WorktreeNotice): void {
  uiStore.setSlice("worktrees", (worktrees) => ({
    notices: [...(worktrees.notices as WorktreeNotice[]).filter((item) => item.worktreeId !== notice.worktreeId), notice],
  }));
}

export async function onWorktreeExecutionEvent(event: CoreEvent): Promise<void> {
  if (event.type !== "run.finished" && event.type !== "session.result") return;
  const path = typeof event.project === "string" ? event.project : null;
  if (path === null) return;
  const entries = uiStore.getState().executions.entries as Record<string, WorktreeExecutionEntry>;
  if (!Object.prototype.hasOwnProperty.call(entries, path)) return;
  const entry = entries[path];
  const notice: WorktreeNotice = { worktreeId: entry.worktreeId, path, branch: entry.branch, outcome: worktreeOutcomeOfEvent(event) };
  putNotice(notice);
  if (currentProject() !== entry.mainProject) return;
  const listed = (await loadWorktrees(entry.mainProject)).find((record) => record.id === entry.worktreeId);
  if (!listed?.outcome) return;
  uiStore.setSlice("worktrees", (worktrees) => ({
    notices: (worktrees.notices as WorktreeNotice[]).map((item) =>
      item.worktreeId === entry.worktreeId ? { ...item, outcome: listed.outcome, branch: listed.branch } : item,
    ),
  }));
}

/** Puts the notices in the core dispatcher's worktree step; answers the function that takes them out. */
export function installWorktreeNotices(): () => void {
  return installCoreHook("worktreeExecution", (event) => void onWorktreeExecutionEvent(event));
}
