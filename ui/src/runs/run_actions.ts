// What the user does with a run: start it, stop it, reopen the form to resume, close the summary,
// open a past run; and why starting or stopping is not possible right now.
import { type EngineId, engineRecord, engineRequirement, loadDefaultBuildEngine, loadDefaultModel, versionBlocker } from "../engines";
import { errorText } from "../base/adapter";
import { coreRequest } from "../base/core/core_client";
import { goToMode } from "../base/navigation";
import { uiStore } from "../base/store";
import type { StoreState } from "../base/store_state";
import { translate } from "../base/translate";
import { acceptsEffort, currentRunForm, effectiveRunForm, isEngineId, runOptionsFromForm, type RunForm, type RunOptions } from "./run_form";
import { relativeDoc } from "./build_targets";
import { resetRunFields, type RunFields } from "./run_model";
import { showMainTree, startRunInWorktree, worktreeUnavailableReason } from "../worktrees";

interface RunLock {
  runId?: unknown;
  origin?: unknown;
  reason?: unknown;
  project?: unknown;
}

const busy = (run: Pick<RunFields, "starting" | "active">) => run.starting || run.active;

export function runBusy(state: StoreState): boolean {
  return busy(state.run);
}

/** The project's own run, whether displayed or parked while a worktree's run is shown, is busy. */
export function mainRunBusy(state: StoreState): boolean {
  if (state.executions.displayedRun === null) return busy(state.run);
  const parked = state.executions.mainRun as RunFields | null;
  return !!parked && busy(parked);
}

/** Why the start button is disabled, the first that applies; null when a run may start. */
export function runStartBlockedReason(state: StoreState): string | null {
  const project = state.project.current?.path ?? null;
  if (project === null) return translate("project.none.reason");
  if (state.ui.runInWorktree) {
    const unavailable = worktreeUnavailableReason(state);
    if (unavailable !== null) return unavailable;
  } else {
    if (mainRunBusy(state)) return translate("run.reason.active");
    const lock = state.run.externalLock as RunLock | null;
    if (lock && lock.origin === "cli" && lock.project === project && typeof lock.reason === "string") return lock.reason;
  }
  return runEngineBlocker(state, currentRunForm(state).engine);
}

/** Why the engine cannot build: its missing installation or login, else a version too old. */
function runEngineBlocker(state: StoreState, engine: EngineId): string | null {
  const record = engineRecord(state, engine);
  const requirement = engineRequirement(record, engine);
  if (requirement !== null) return requirement.reason;
  return record ? versionBlocker(record) : null;
}

/** Why the stop buttons are disabled; null when the run may be stopped. */
export function runCancelBlockedReason(state: StoreState): string | null {
  if (!busy(state.run)) return translate("run.cancel.reason.inactive");
  return state.run.cancelling ? translate("run.cancelling") : null;
}

/** Starts a build of the form's document; answers whether the request was sent. */
export async function startRun(): Promise<boolean> {
  if (runStartBlockedReason(uiStore.getState()) !== null) return false;
  const form = currentRunForm(uiStore.getState());
  if (!form.engineManual && uiStore.getState().engines.defaultBuild.state !== "ready") {
    await loadDefaultBuildEngine().catch(() => undefined);
    if (runStartBlockedReason(uiStore.getState()) !== null) return false;
  }
  const engine = currentRunForm(uiStore.getState()).engine;
  if (form.model === undefined && uiStore.getState().models[engine].defaultState !== "ready") {
    await loadDefaultModel(engine).catch(() => undefined);
  }
  const state = uiStore.getState();
  const project = state.project.current?.path;
  if (!project || runStartBlockedReason(state) !== null) return false;
  let options = runOptionsFromForm(effectiveRunForm(state));
  let target = project;
  if (state.ui.runInWorktree) {
    options = { ...options, doc: relativeDoc(options.doc, project) };
    const folder = await startRunInWorktree(project, options.doc);
    if (folder === null) return false;
    target = folder;
  } else {
    showMainTree("run");
  }
  resetRunFields({ starting: true });
  closeHistoricalRun();
  try {
    await coreRequest({ type: "run.start", project: target, options, pathEnv: state.engines.path ?? "" });
    return true;
  } catch (error) {
    uiStore.setSlice("run", { starting: false, blocked: { type: "run.blocked", project: target, reason: errorText(error) } });
    return false;
  }
}

/** Asks the core to stop the run; a refused request shows its error by the stop buttons. */
export async function cancelRun(): Promise<void> {
  const state = uiStore.getState();
  const started = state.run.started as { project?: unknown } | null;
  const project = typeof started?.project === "string" ? started.project : (state.project.current?.path ?? null);
  if (project === null || !busy(state.run)) return;
  uiStore.setSlice("run", { cancelling: true, cancelError: null });
  try {
    await coreRequest({ type: "run.cancel", project });
  } catch (error) {
    uiStore.setSlice("run", { cancelling: false, cancelError: errorText(error) });
  }
}

interface PhaseLike {
  num?: unknown;
  status?: unknown;
}

function statePhases(state: unknown): PhaseLike[] {
  const s = state as { merged?: { phases?: unknown }; run?: { phases?: unknown } } | null;
  if (Array.isArray(s?.merged?.phases)) return s.merged.phases as PhaseLike[];
  if (Array.isArray(s?.run?.phases)) return s.run.phases as PhaseLike[];
  return [];
}

/** The first phase not done, else the last phase, else 1. */
export function resumePhase(state: StoreState): number {
  const phases = statePhases(state.run.state).filter((phase) => typeof phase.num === "number");
  const open = phases.find((phase) => phase.status !== "done");
  if (open) return open.num as number;
  return phases.length > 0 ? (phases[phases.length - 1].num as number) : 1;
}

export function canResume(state: StoreState): boolean {
  const status = state.run.finished ? (state.run.finished as { status?: unknown }).status : null;
  return (status === "failed" || status === "cancelado") && !busy(state.run);
}

/** The form of the options a run was started with. */
export function formOfOptions(options: Partial<RunOptions>, fallback: RunForm): RunForm {
  const engine = isEngineId(options.engine) ? options.engine : fallback.engine;
  return {
    engine,
    model: typeof options.model === "string" && options.model ? options.model : null,
    effort: typeof options.effort === "string" && acceptsEffort(engine, options.effort) ? options.effort : "",
    from: typeof options.from === "number" ? String(options.from) : "",
    maxCycles: typeof options.maxCycles === "number" ? String(options.maxCycles) : "3",
    testCmd: typeof options.testCmd === "string" ? options.testCmd : "",
    verify: options.verify === "auto" || options.verify === "off" ? options.verify : "always",
    keepGoing: options.keepGoing === true,
    doc: typeof options.doc === "string" ? options.doc : fallback.doc,
    engineManual: true,
  };
}

/** The form again, filled from the run's options, to resume from a phase. */
export function reopenRunForm(phase: number = resumePhase(uiStore.getState())): void {
  const state = uiStore.getState();
  const started = state.run.started as { options?: Partial<RunOptions> } | null;
  const current = currentRunForm(state);
  const form = started?.options ? formOfOptions(started.options, current) : { ...current, engineManual: true };
  const reopened: RunForm = { ...form, from: String(phase) };
  uiStore.setSlice("run", { form: reopened });
  closeBuildSummary();
  goToMode("construir");
}

export function closeBuildSummary(): void {
  const finished = uiStore.getState().run.finished;
  if (finished?.run) uiStore.setSlice("ui", { buildSummaryClosed: finished.run });
}

/** Shows a past run read-only in the build mode. */
export function openHistoricalRun(run: unknown): void {
  uiStore.setSlice("ui", { historicalRun: run });
  goToMode("construir");
}

export function closeHistoricalRun(): void {
  uiStore.setSlice("ui", { historicalRun: null });
}
