// Integrate, keep and discard for one worktree, shared by its notice and its row in the list:
// the confirmations they need, one action at a time, and the result or error text to show.
import { useState } from "react";
import { errorText, invokeCommand } from "../base/adapter";
import { uiStore } from "../base/store";
import { discardWorktree, integrateWorktree, keepWorktree, uncommittedPaths } from "./worktree_actions";
import { CleanupWorktreesDialog, DiscardWorktreeDialog, IntegrateWorktreeDialog, type DiscardCounts } from "./WorktreeDialogs";
import { cleanupCandidates, integrateResultText, worktreeCommitMessage } from "./worktree_rules";
import type { WorktreeRecord } from "./worktree_types";

export interface FateTarget {
  id: string;
  path: string;
  branch: string;
  /** The main project, whose list gives fresh counts before a discard. */
  project: string;
  record: WorktreeRecord | null;
}

export type FateFeedback = { kind: "result"; text: string; conflicts: string[] } | { kind: "error"; text: string } | null;

type FateDialog =
  | { kind: "integrate"; target: FateTarget; paths: string[] }
  | { kind: "discard"; target: FateTarget; counts: DiscardCounts }
  | { kind: "cleanup"; records: WorktreeRecord[]; project: string };

const worktreesError = () => uiStore.getState().worktrees.error ?? "";

/** The record's counts as `worktree_list` gives them now; a failure or a missing record is unsure. */
async function freshCounts(target: FateTarget): Promise<DiscardCounts> {
  try {
    const list = (await invokeCommand<WorktreeRecord[] | null>("worktree_list", { project: target.project })) ?? [];
    const listed = list.find((record) => record.id === target.id);
    if (listed) return { commitsAhead: listed.commitsAhead, dirtyFiles: listed.dirtyFiles, unsure: false };
  } catch {
    // Shown below as counts that could not be checked.
  }
  return { commitsAhead: target.record?.commitsAhead ?? 0, dirtyFiles: target.record?.dirtyFiles ?? 0, unsure: true };
}

/** Whether the record is still integrated with nothing pending, read afresh just before its removal. */
async function stillCleanable(project: string, id: string): Promise<boolean> {
  try {
    const list = (await invokeCommand<WorktreeRecord[] | null>("worktree_list", { project })) ?? [];
    const listed = list.find((record) => record.id === id);
    return !!listed && cleanupCandidates([listed]).length === 1;
  } catch {
    return false;
  }
}

export function useWorktreeFate(options: { afterChange?: () => Promise<unknown>; onKept?: (id: string) => void }) {
  const [acting, setActing] = useState(false);
  const [feedback, setFeedback] = useState<FateFeedback>(null);
  const [dialog, setDialog] = useState<FateDialog | null>(null);

  const act = async (work: () => Promise<void>) => {
    if (acting) return;
    setActing(true);
    setFeedback(null);
    try {
      await work();
    } finally {
      setActing(false);
    }
  };

  const runIntegrate = async (target: FateTarget, commitPending: boolean) => {
    const result = await integrateWorktree(target.id, commitPending);
    if (result === null) {
      setFeedback({ kind: "error", text: worktreesError() });
      return;
    }
    const base = target.record?.baseBranch ?? (uiStore.getState().worktrees.items as WorktreeRecord[]).find((item) => item.id === target.id)?.baseBranch ?? "";
    setFeedback({ kind: "result", text: integrateResultText(result, base), conflicts: result.status === "conflict_aborted" ? result.conflicts : [] });
  };

  const integrate = (target: FateTarget) =>
    act(async () => {
      let paths: string[];
      try {
        paths = await uncommittedPaths(target.path);
      } catch (error) {
        setFeedback({ kind: "error", text: errorText(error) });
        return;
      }
      if (paths.length > 0) setDialog({ kind: "integrate", target, paths });
      else await runIntegrate(target, false);
    });

  const keep = (target: FateTarget) =>
    act(async () => {
      if ((await keepWorktree(target.id)) === null) {
        setFeedback({ kind: "error", text: worktreesError() });
        return;
      }
      options.onKept?.(target.id);
      await options.afterChange?.();
    });

  const discard = (target: FateTarget) =>
    act(async () => {
      setDialog({ kind: "discard", target, counts: await freshCounts(target) });
    });

  const cleanup = (records: WorktreeRecord[], project: string) => {
    if (!acting && records.length > 0) setDialog({ kind: "cleanup", records, project });
  };

  const close = () => setDialog(null);
  const confirmed = (work: () => Promise<void>) => () => {
    setDialog(null);
    void act(work);
  };

  let element = null;
  if (dialog?.kind === "integrate") {
    const { target, paths } = dialog;
    const message = worktreeCommitMessage(target.record ?? { kind: "run", command: null, executionId: null });
    element = <IntegrateWorktreeDialog paths={paths} message={message} onCancel={close} onConfirm={confirmed(() => runIntegrate(target, true))} />;
  } else if (dialog?.kind === "discard") {
    const { target, counts } = dialog;
    element = (
      <DiscardWorktreeDialog
        branch={target.branch}
        counts={counts}
        onCancel={close}
        onConfirm={confirmed(async () => {
          if (!(await discardWorktree(target.id))) setFeedback({ kind: "error", text: worktreesError() });
          await options.afterChange?.();
        })}
      />
    );
  } else if (dialog?.kind === "cleanup") {
    const { records, project } = dialog;
    element = (
      <CleanupWorktreesDialog
        branches={records.map((record) => record.branch)}
        onCancel={close}
        onConfirm={confirmed(async () => {
          const failures: string[] = [];
          for (const record of records) {
            if (!(await stillCleanable(project, record.id))) continue;
            if (!(await discardWorktree(record.id))) failures.push(worktreesError());
          }
          await options.afterChange?.();
          if (failures.length > 0) setFeedback({ kind: "error", text: failures.join("\n") });
        })}
      />
    );
  }

  return { acting, feedback, dialog: element, integrate, keep, discard, cleanup };
}
