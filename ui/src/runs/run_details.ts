// The details row of a run's full view: project, engine, status (with the exit code), current
// phase, cycle, gate and activity, read from the run's last state and end.
import { translate } from "../base/translate";
import type { RunFields } from "./run_model";
import type { RunView } from "./run_view";

type Obj = Record<string, unknown>;
const obj = (value: unknown): Obj => (value && typeof value === "object" && !Array.isArray(value) ? (value as Obj) : {});
const textOf = (value: unknown): string => (typeof value === "string" ? value.trim() : "");
const STATUSES = new Set(["starting", "running", "waiting", "finished", "failed", "cancelado"]);

export interface RunDetails {
  project: string;
  engine: string;
  status: string;
  phase: string;
  cycle: string;
  gate: string;
  activity: string;
  runId: string;
  model: string;
}

/** "G2" or "2" names gate 2; anything else is shown as it is. */
function gateName(value: string): string {
  const match = /^G?([0-3])$/i.exec(value);
  return match ? translate(`gate.name.${match[1]}`) : value;
}

function statusText(view: RunView, exitCode: unknown): string {
  const status = view.waiting ? "waiting" : (view.status ?? "starting");
  const shown = STATUSES.has(status) ? translate(`run.header.status.${status}`) : status;
  return typeof exitCode === "number" ? `${shown} (${translate("run.header.exit", { code: exitCode })})` : shown;
}

export function runDetails(fields: Pick<RunFields, "state" | "started" | "finished">, view: RunView): RunDetails {
  const state = obj(fields.state);
  const meta = obj(obj(state.run).meta);
  const live = obj(state.live);
  const finished = obj(fields.finished);
  const started = obj(fields.started);
  const options = obj(started.options);
  const finishedMeta = obj(finished.meta);
  const total = view.total > 0 ? String(view.total) : "—";
  return {
    project: textOf(meta.project) || textOf(state.project) || textOf(started.project) || textOf(finished.project) || "—",
    engine: textOf(meta.engine) || textOf(options.engine) || textOf(finishedMeta.engine) || "—",
    status: statusText(view, finished.exitCode),
    phase: `${view.currentPhase ?? "—"}/${total}`,
    cycle: `${textOf(meta.cycle) || "—"}/${textOf(meta.cycle_max) || "—"}`,
    gate: gateName(textOf(meta.gate)) || "—",
    activity: view.activity.trim() || "—",
    runId: view.runId ?? "—",
    model: textOf(live.model) || textOf(meta.model) || textOf(options.model) || "—",
  };
}
