// Operations wrapped in a stash (switching and pulling with local changes) and the deletion of a
// branch in steps that can be resumed where they failed.
import { errorText, invokeCommand } from "../base/adapter";
import { translate } from "../base/translate";
import { STASH_CONFLICT_CODE } from "./humanize_git_error";
import { runInlineOperation, type InlineAnswer } from "./git_operation";
import type { OperationKind } from "./git_types";

export interface StashedAnswer {
  stashKept: boolean;
}

function isStashConflict(text: string): boolean {
  return text.trimStart().startsWith(STASH_CONFLICT_CODE);
}

/**
 * Stashes the changes, runs the operation and re-applies exactly that stash. A re-apply that
 * conflicts leaves the changes in the stash: a success with `stashKept`, or, when the operation
 * itself failed, that failure with the kept-stash note.
 */
export function withStash(
  root: string,
  kind: Extract<OperationKind, "checkout" | "checkoutRemote" | "pull">,
  operation: () => Promise<unknown>,
): Promise<InlineAnswer<StashedAnswer>> {
  return runInlineOperation(root, kind, 3, async (steps) => {
    const saved = await invokeCommand<{ stash?: string } | null>("git_stash", { root });
    const stash = saved?.stash ?? "";
    steps.advance(2);
    try {
      await operation();
    } catch (error) {
      const failure = errorText(error);
      try {
        await invokeCommand("git_stash_pop", { root, stash });
      } catch (popError) {
        const popText = errorText(popError);
        if (!isStashConflict(popText)) throw new Error(popText);
        throw new Error(translate("git.error.stashKept", { message: failure }));
      }
      throw new Error(failure);
    }
    steps.advance(3);
    try {
      await invokeCommand("git_stash_pop", { root, stash });
    } catch (popError) {
      const popText = errorText(popError);
      if (isStashConflict(popText)) return { stashKept: true };
      throw new Error(popText);
    }
    return { stashKept: false };
  });
}

export type DeleteStep = "remote" | "checkout" | "local" | "all";

export interface DeleteOptions {
  current: boolean;
  switchTo: string | null;
  hasRemote: boolean;
  resumeFrom?: DeleteStep;
  withStash?: boolean;
}

export type DeleteAnswer = { ok: true; stashKept: boolean } | { ok: false; error: string; step: DeleteStep };

export function deleteSteps(options: Pick<DeleteOptions, "current" | "hasRemote">): DeleteStep[] {
  if (options.current) return options.hasRemote ? ["remote", "checkout", "local"] : ["checkout", "local"];
  return [options.hasRemote ? "all" : "local"];
}

/** Deletes a branch step by step; the first failure names its step so the flow can resume there. */
export async function deleteBranchFlow(root: string, branch: string, force: boolean, options: DeleteOptions): Promise<DeleteAnswer> {
  const steps = deleteSteps(options);
  const start = options.resumeFrom !== undefined && steps.includes(options.resumeFrom) ? steps.indexOf(options.resumeFrom) : 0;
  let stashKept = false;
  for (const step of steps.slice(start)) {
    if (step === "checkout") {
      if (options.switchTo === null) return { ok: false, error: translate("git.deleteBranch.reason.noDefault"), step };
      const target = options.switchTo;
      const answer = options.withStash
        ? await withStash(root, "checkout", () => invokeCommand("git_checkout", { root, branch: target }))
        : await runInlineOperation(root, "checkout", 1, async () => {
            await invokeCommand("git_checkout", { root, branch: target });
            return { stashKept: false };
          });
      if (!answer.ok) return { ok: false, error: answer.error, step };
      stashKept = answer.value.stashKept;
      continue;
    }
    const answer = await runInlineOperation(root, "deleteBranch", 1, () => invokeCommand("git_delete_branch", { root, branch, force, step }));
    if (!answer.ok) return { ok: false, error: answer.error, step };
  }
  return { ok: true, stashKept };
}
