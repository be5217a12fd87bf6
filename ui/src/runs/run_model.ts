// The window's run model: the reducer of run events, their routing to the displayed run or to a
// parked one, and the displayed log's pending lines, committed at most once per animation frame.
import { installCoreHook } from "../base/core/core_hooks";
import type { CoreEvent } from "../base/core/core_event";
import { uiStore } from "../base/store";
import type { RunFields } from "../base/store_state";
import { LogRing } from "./log_ring";

export const RUN_LOG_LIMIT = 5000;
const RUN_EVENTS = new Set(["run.blocked", "run.started", "run.state", "run.log", "run.finished"]);

export type { RunFields };

export function initialRunFields(): RunFields {
  return { state: null, log: [], starting: false, active: false, cancelling: false, cancelError: null, started: null, finished: null, blocked: null };
}

/** The reason of a runner error, as the form's refusal shows it. */
function runnerErrorReason(event: CoreEvent): string {
  for (const field of ["message", "error", "reason"]) {
    if (typeof event[field] === "string" && event[field]) return event[field] as string;
  }
  return "erro do executor";
}

/** The fields a run event changes; an empty object for events that change nothing. */
export function runReducer(fields: RunFields, event: CoreEvent): Partial<RunFields> {
  switch (event.type) {
    case "run.blocked":
      return { starting: false, blocked: event };
    case "run.started":
      return { starting: false, active: true, started: event, finished: null, blocked: null };
    case "run.state":
      return { state: event };
    case "run.log": {
      const log = fields.log.length >= RUN_LOG_LIMIT ? fields.log.slice(fields.log.length - RUN_LOG_LIMIT + 1) : [...fields.log];
      log.push(event);
      return { log };
    }
    case "run.finished":
      return { starting: false, active: false, cancelling: false, finished: event as RunFields["finished"] };
    case "error":
      if (event.context === "runner" && fields.starting) {
        return { starting: false, blocked: { type: "run.blocked", project: event.project ?? null, reason: runnerErrorReason(event) } };
      }
      return {};
    default:
      return {};
  }
}

// Lines of the displayed run not yet in the store.
const pending = new LogRing<unknown>(RUN_LOG_LIMIT);
let frame: number | null = null;

const schedule: (flush: () => void) => number =
  typeof requestAnimationFrame === "function" ? (f) => requestAnimationFrame(f) : (f) => setTimeout(f, 16) as unknown as number;
const unschedule: (id: number) => void =
  typeof cancelAnimationFrame === "function" ? (id) => cancelAnimationFrame(id) : (id) => clearTimeout(id);

/** Commits the displayed run's pending log lines to the store now. */
export function flushRunLog(): void {
  if (frame !== null) {
    unschedule(frame);
    frame = null;
  }
  if (pending.size === 0) return;
  const log = pending.appendedTo(uiStore.getState().run.log);
  pending.clear();
  uiStore.setSlice("run", { log });
}

/** Drops the displayed run's pending lines (the displayed run is replaced). */
export function discardPendingRunLog(): void {
  if (frame !== null) unschedule(frame);
  frame = null;
  pending.clear();
}

function appendDisplayedLog(event: CoreEvent): void {
  pending.push(event);
  if (frame === null) frame = schedule(flushRunLog);
}

function applyToDisplayed(event: CoreEvent): void {
  if (event.type === "run.log") return appendDisplayedLog(event);
  flushRunLog();
  const change = runReducer(uiStore.getState().run, event);
  if (Object.keys(change).length > 0) uiStore.setSlice("run", change);
}

interface ExecutionEntry {
  run?: RunFields;
  [field: string]: unknown;
}

function applyToParked(path: string, event: CoreEvent): void {
  uiStore.setSlice("executions", (executions) => {
    const entry = executions.entries[path] as ExecutionEntry | undefined;
    if (!entry) return {};
    const run = entry.run ?? initialRunFields();
    return { entries: { ...executions.entries, [path]: { ...entry, run: { ...run, ...runReducer(run, event) } } } };
  });
}

function applyToMainParked(event: CoreEvent): void {
  uiStore.setSlice("executions", (executions) => {
    const run = (executions.mainRun as RunFields | null) ?? initialRunFields();
    return { mainRun: { ...run, ...runReducer(run, event) } };
  });
}

/** Routes a core event to the run it belongs to: the displayed run, a parked worktree run or the parked project run. */
export function dispatchRunEvent(event: CoreEvent): void {
  if (event.type === "error") {
    if (event.context === "runner") applyToDisplayed(event);
    return;
  }
  if (!RUN_EVENTS.has(event.type)) return;
  const { executions } = uiStore.getState();
  const project = typeof event.project === "string" ? event.project : null;
  if (project !== null && Object.prototype.hasOwnProperty.call(executions.entries, project)) {
    if (executions.displayedRun === project) applyToDisplayed(event);
    else applyToParked(project, event);
    return;
  }
  if (executions.displayedRun === null) applyToDisplayed(event);
  else applyToMainParked(event);
}

/** Sets the run fields for a new run: everything but the form and the lock back to the start. */
export function resetRunFields(patch: Partial<RunFields>): void {
  discardPendingRunLog();
  uiStore.setSlice("run", { ...initialRunFields(), ...patch });
}

/** Puts the run model in the core dispatcher's run step; answers the function that takes it out. */
export function installRunModel(): () => void {
  return installCoreHook("runEvent", dispatchRunEvent);
}
