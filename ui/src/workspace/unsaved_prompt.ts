// Asking before unsaved text is dropped: one question at a time, answered true to discard.
// The dialog that shows it is mounted once per window (`UnsavedChangesDialog`).
import { useSyncExternalStore } from "react";
import { editorState } from "./editor_tabs";

export type DiscardReason = "closeTab" | "switchProject";

export interface DiscardQuestion {
  reason: DiscardReason;
  files: string[];
  answer(discard: boolean): void;
}

let question: DiscardQuestion | null = null;
const listeners = new Set<() => void>();

function publish(next: DiscardQuestion | null): void {
  question = next;
  for (const listener of [...listeners]) listener();
}

/** Resolves true when the user chose to discard the files' changes; a question still open is cancelled. */
export function confirmDiscard(reason: DiscardReason, files: string[]): Promise<boolean> {
  question?.answer(false);
  return new Promise((resolve) => {
    const asked: DiscardQuestion = {
      reason,
      files,
      answer(discard) {
        if (question === asked) publish(null);
        resolve(discard);
      },
    };
    publish(asked);
  });
}

/** Before the window shows another project: true when nothing is dirty or the user discards. */
export async function mayLeaveProject(): Promise<boolean> {
  const dirty = [...editorState().dirty];
  return dirty.length === 0 || confirmDiscard("switchProject", dirty);
}

export function useDiscardQuestion(): DiscardQuestion | null {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => question,
  );
}
