// What the welcome screen derives: each project's last run and where it stopped, and the
// readiness of the user's environment.
import type { RunRecord } from "../../runs/run_history";
import type { StoreState } from "../../base/store_state";

/** For each project path, the run with the latest start time. */
export function lastRunByProject(runs: readonly RunRecord[]): Map<string, RunRecord> {
  const last = new Map<string, RunRecord>();
  for (const run of runs) {
    const known = last.get(run.projectPath);
    if (!known || run.startedAt > known.startedAt) last.set(run.projectPath, run);
  }
  return last;
}

/** The feature folder of a run input under `.spec/features/`, else the input's last segment. */
export function whereStopped(input: string): string {
  const feature = /(?:^|[\\/])\.spec[\\/]features[\\/]([^\\/]+)/.exec(input);
  if (feature) return feature[1];
  const segments = input.split(/[\\/]/).filter((segment) => segment !== "");
  return segments.length > 0 ? segments[segments.length - 1] : input;
}

export type EnvironmentState = true | false | "checking";

export interface EnvironmentItem {
  item: "engine" | "notifications";
  state: EnvironmentState;
  section: "engines" | "notifications";
}

interface EngineRecord {
  installed?: unknown;
  auth?: unknown;
}

export function engineReadiness(state: StoreState): EnvironmentState {
  const items = state.engines.items as EngineRecord[];
  if (items.some((engine) => engine.installed === true && engine.auth === "conectado")) return true;
  return state.engines.checkedAt === null ? "checking" : false;
}

export function notificationReadiness(state: StoreState): EnvironmentState {
  const notifications = state.notifications;
  if (!notifications.loaded) return "checking";
  return !notifications.muted && (notifications.popup || notifications.sound);
}
