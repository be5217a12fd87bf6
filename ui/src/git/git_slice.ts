// Reading and writing the window's git slice, the result line and the toast.
import { uiStore } from "../base/store";
import type { GitResult, GitSlice, OperationKind } from "./git_types";

export const TOAST_MS = 3000;
export const OK_RESULT_MS = 5000;

export function gitSlice(): GitSlice {
  return uiStore.getState().git;
}

export function setGit(patch: Partial<GitSlice> | ((git: GitSlice) => Partial<GitSlice>)): void {
  uiStore.setSlice("git", patch);
}

export function currentProjectPath(): string | null {
  return uiStore.getState().project.current?.path ?? null;
}

let resultTimer: ReturnType<typeof setTimeout> | null = null;

/** Cancels the pending clearing of an `ok` result. */
export function cancelResultClearing(): void {
  if (resultTimer !== null) clearTimeout(resultTimer);
  resultTimer = null;
}

/** Records the outcome line; an `ok` one goes away after 5 s unless another replaced it. */
export function recordResult(kind: OperationKind | null, status: GitResult["status"], message: string): void {
  cancelResultClearing();
  const result: GitResult = { kind, status, message, finishedAt: Date.now() };
  setGit({ result });
  if (status !== "ok") return;
  resultTimer = setTimeout(() => {
    resultTimer = null;
    if (gitSlice().result === result) setGit({ result: null });
  }, OK_RESULT_MS);
}

export function dismissResult(): void {
  cancelResultClearing();
  setGit({ result: null });
}

let toastId = 0;
let toastTimer: ReturnType<typeof setTimeout> | null = null;

/** Shows a short success message for 3 s; a newer toast replaces it and keeps its own 3 s. */
export function showToast(message: string): void {
  toastId += 1;
  const id = toastId;
  if (toastTimer !== null) clearTimeout(toastTimer);
  setGit({ toast: { id, message } });
  toastTimer = setTimeout(() => {
    toastTimer = null;
    if (gitSlice().toast?.id === id) setGit({ toast: null });
  }, TOAST_MS);
}

/** Marks a path as changed on disk by a discard or a revert, so open views reload it. */
export function bumpWorktreeChange(path: string): void {
  setGit((git) => ({ worktreeChange: { seq: (git.worktreeChange?.seq ?? 0) + 1, path } }));
}
