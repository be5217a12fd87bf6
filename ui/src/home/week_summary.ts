// The Home's week: phases built, first-try approvals and spending of the last seven calendar days.
import type { MetricsDataset } from "../history";
import { periodStart } from "../runs";

export interface WeekValues {
  phases: number;
  firstTryPct: number | null;
  costUsd: number | null;
}

type Row = Record<string, unknown>;
const num = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);

/** Null when no run and no session started in the window. */
export function weekValues(dataset: MetricsDataset, nowMs: number): WeekValues | null {
  const from = periodStart("7d", nowMs) ?? 0;
  const inWindow = (row: Row) => (num(row.startedAt) ?? -1) >= from;
  const runs = dataset.runs.filter(inWindow);
  const sessions = dataset.sessions.filter(inWindow);
  if (runs.length === 0 && sessions.length === 0) return null;
  const runIds = new Set(runs.map((run) => run.id));
  const done = dataset.phases.filter((phase) => phase.status === "done" && runIds.has(phase.runRowId));
  const firstTry = done.filter((phase) => (num(phase.attempt) ?? 1) <= 1).length;
  const costs = [...runs, ...sessions].map((row) => num(row.costUsd)).filter((cost): cost is number => cost !== null);
  return {
    phases: done.length,
    firstTryPct: done.length > 0 ? (firstTry / done.length) * 100 : null,
    costUsd: costs.length > 0 ? costs.reduce((a, b) => a + b, 0) : null,
  };
}
