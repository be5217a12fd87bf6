// What a run's fields mean for display: status, phases, counts, current phase, times and name.
import type { RunFields } from "./run_model";

export type GateState = "pending" | "run" | "pass" | "skip" | "fail";

export interface PhaseView {
  num: number;
  title: string;
  status: string;
  gates: GateState[];
  attempt: number;
  model: string | null;
}

export interface TaskView {
  phase: number;
  index: number;
  title: string;
  status: string;
  model: string | null;
}

export interface RunView {
  runId: string | null;
  status: string | null;
  phases: PhaseView[];
  tasks: TaskView[];
  total: number;
  done: number;
  currentPhase: number | null;
  activity: string;
  tokens: number;
  cost: number;
  waiting: boolean;
  doc: string | null;
}

type Obj = Record<string, unknown>;
const obj = (value: unknown): Obj => (value && typeof value === "object" && !Array.isArray(value) ? (value as Obj) : {});
const text = (value: unknown): string | null => (typeof value === "string" ? value : null);
const num = (value: unknown, fallback = 0): number => (typeof value === "number" && Number.isFinite(value) ? value : fallback);
const GATE_STATES = new Set(["pending", "run", "pass", "skip", "fail"]);

function phaseOf(raw: Obj): PhaseView {
  const gates = Array.isArray(raw.gates) ? raw.gates : [];
  return {
    num: num(raw.num),
    title: text(raw.title) ?? "",
    status: text(raw.status) ?? "pending",
    gates: [0, 1, 2, 3].map((i) => (GATE_STATES.has(gates[i] as string) ? (gates[i] as GateState) : "pending")),
    attempt: num(raw.attempt, 1),
    model: text(raw.model),
  };
}

function taskOf(raw: Obj): TaskView {
  return { phase: num(raw.phase), index: num(raw.index), title: text(raw.title) ?? "", status: text(raw.status) ?? "pending", model: text(raw.model) };
}

/** The run as the views show it, from the last state, the start and the end. */
export function runView(fields: Pick<RunFields, "state" | "started" | "finished" | "starting" | "active">): RunView {
  const state = obj(fields.state);
  const run = obj(state.run);
  const meta = obj(run.meta);
  const merged = obj(state.merged);
  const live = obj(state.live);
  const finished = fields.finished ? obj(fields.finished) : null;
  const phases = (Array.isArray(merged.phases) ? merged.phases : []).map((p) => phaseOf(obj(p)));
  const tasks = (Array.isArray(merged.tasks) ? merged.tasks : []).map((t) => taskOf(obj(t)));
  let status: string | null = null;
  if (finished && text(finished.status)) status = text(finished.status);
  else if (text(meta.status)) status = text(meta.status);
  else if (fields.starting || fields.active) status = "starting";
  const metaTotal = text(meta.phase_total);
  const total = metaTotal && /^\d+$/.test(metaTotal) && Number(metaTotal) > 0 ? Number(metaTotal) : phases.length;
  const phaseCur = text(meta.phase_cur);
  let currentPhase: number | null = null;
  if (typeof live.phase === "number") currentPhase = live.phase;
  else if (phaseCur && /^\d+$/.test(phaseCur)) currentPhase = Number(phaseCur);
  const liveActivity = text(live.activity);
  const started = obj(fields.started);
  const options = obj(started.options);
  return {
    runId: text(finished?.run) ?? text(started.run) ?? text(meta.run),
    status,
    phases,
    tasks,
    total,
    done: phases.filter((p) => p.status === "done").length,
    currentPhase,
    activity: liveActivity ? liveActivity : (text(meta.activity) ?? ""),
    tokens: num(merged.tokensTotal),
    cost: num(merged.costTotal),
    waiting: merged.waiting === true,
    doc: text(meta.input) ?? text(options.doc),
  };
}

const dateSeconds = (value: unknown): number | null => {
  const parsed = typeof value === "string" ? Date.parse(value) : Number.NaN;
  return Number.isNaN(parsed) ? null : Math.floor(parsed / 1000);
};
const digits = (value: unknown): number | null => (typeof value === "string" && /^\d+$/.test(value) ? Number(value) : null);

/** The start in Unix seconds: the meta's `started`, else the start event's date. */
export function runStartSeconds(fields: Pick<RunFields, "state" | "started">): number | null {
  return digits(obj(obj(obj(fields.state).run).meta).started) ?? dateSeconds(obj(fields.started).startedAt);
}

/** The end in Unix seconds: the end event's meta, the state's meta, else the end event's date. */
export function runEndSeconds(fields: Pick<RunFields, "state" | "finished">): number | null {
  const finished = obj(fields.finished);
  return digits(obj(finished.meta).ended) ?? digits(obj(obj(obj(fields.state).run).meta).ended) ?? dateSeconds(finished.endedAt);
}

/** The run's name: the feature folder of its document, else the document's file name. */
export function runName(doc: string | null): string {
  if (!doc) return "";
  const parts = doc.replace(/\\/g, "/").split("/").filter(Boolean);
  const features = parts.lastIndexOf("features");
  if (features >= 0 && features + 1 < parts.length - 1) return parts[features + 1];
  return parts[parts.length - 1] ?? "";
}
