// Watches the open project's run lock every 2 s so a build started from a terminal blocks the
// start button. Only while a project is open and no run of this window is busy.
import { invokeCommand } from "../base/adapter";
import { uiStore } from "../base/store";
import type { StoreState } from "../base/store_state";

export const RUN_LOCK_POLL_MS = 2000;

interface StoredLock {
  runId: unknown;
  origin: unknown;
  reason: unknown;
  project: string;
}

const busy = (state: StoreState) => state.run.starting || state.run.active;

function sameLock(a: StoredLock | null, b: StoredLock | null): boolean {
  if (a === null || b === null) return a === b;
  return a.runId === b.runId && a.origin === b.origin && a.reason === b.reason && a.project === b.project;
}

/** Reads the lock once; a late answer (project or busy state changed) is dropped, an unchanged one not written. */
export async function pollRunLock(): Promise<void> {
  const before = uiStore.getState();
  const project = before.project.current?.path ?? null;
  if (project === null || busy(before)) {
    if (before.run.externalLock !== null) uiStore.setSlice("run", { externalLock: null });
    return;
  }
  let answer: unknown = null;
  try {
    answer = await invokeCommand("run_lock_get", { project });
  } catch {
    answer = null;
  }
  const after = uiStore.getState();
  if ((after.project.current?.path ?? null) !== project || busy(after)) return;
  const raw = answer && typeof answer === "object" ? (answer as Record<string, unknown>) : null;
  const lock: StoredLock | null = raw ? { runId: raw.runId, origin: raw.origin, reason: raw.reason, project } : null;
  if (!sameLock(after.run.externalLock as StoredLock | null, lock)) uiStore.setSlice("run", { externalLock: lock });
}

/** Polls now and every 2 s, one read at a time; answers the function that stops it. */
export function startRunLockPoll(): () => void {
  let stopped = false;
  let reading = false;
  const tick = () => {
    if (stopped || reading) return;
    reading = true;
    pollRunLock().finally(() => {
      reading = false;
    });
  };
  tick();
  const timer = setInterval(tick, RUN_LOCK_POLL_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}
