// The common frame of every git action: the operation in progress with its steps, the refresh
// afterwards, and the outcome (a result line for panel actions; an answer for inline ones, whose
// caller shows a toast or an inline error).
import { errorText } from "../base/adapter";
import { translate } from "../base/translate";
import { refreshGit } from "./git_refresh";
import { cancelResultClearing, gitSlice, recordResult, setGit } from "./git_slice";
import type { GitOperation, GitResult, OperationKind } from "./git_types";

export interface StepControl {
  /** Moves to step n (at most the total); a discard may name its current call. */
  advance(step: number, call?: GitOperation["call"]): void;
}

export interface WorkOutcome {
  status: GitResult["status"];
  message: string;
}

export type InlineAnswer<T> = { ok: true; value: T } | { ok: false; error: string };

function startOperation(kind: OperationKind, total: number): StepControl {
  setGit({ operation: { kind, step: 1, total, startedAt: Date.now() } });
  return {
    advance(step, call) {
      setGit((git) =>
        git.operation ? { operation: { ...git.operation, step: Math.min(step, git.operation.total), ...(call ? { call } : {}) } } : {},
      );
    },
  };
}

export function operationLabel(kind: OperationKind): string {
  return translate(`git.op.${kind}`);
}

export function genericSuccess(kind: OperationKind): string {
  return translate("git.op.done.generic", { op: operationLabel(kind) });
}

/** Runs a panel action; answers whether it succeeded. */
export async function runPanelOperation(
  root: string,
  kind: OperationKind,
  total: number,
  work: (steps: StepControl) => Promise<WorkOutcome | void>,
): Promise<boolean> {
  cancelResultClearing();
  setGit({ result: null, error: null });
  const steps = startOperation(kind, total);
  let outcome: WorkOutcome | void = undefined;
  let failure: string | null = null;
  try {
    outcome = await work(steps);
  } catch (error) {
    failure = errorText(error);
  }
  setGit({ operation: null });
  await refreshGit(root);
  if (failure !== null) {
    setGit({ error: failure });
    recordResult(kind, "error", failure);
    return false;
  }
  const current = gitSlice().result;
  if (current?.kind === null && current.status === "error") return true;
  recordResult(kind, outcome?.status ?? "ok", outcome?.message ?? genericSuccess(kind));
  return true;
}

/** Runs an inline action; the caller shows its outcome. */
export async function runInlineOperation<T>(
  root: string,
  kind: OperationKind,
  total: number,
  work: (steps: StepControl) => Promise<T>,
): Promise<InlineAnswer<T>> {
  const steps = startOperation(kind, total);
  let answer: InlineAnswer<T>;
  try {
    answer = { ok: true, value: await work(steps) };
  } catch (error) {
    answer = { ok: false, error: errorText(error) };
  }
  setGit({ operation: null });
  await refreshGit(root);
  return answer;
}
