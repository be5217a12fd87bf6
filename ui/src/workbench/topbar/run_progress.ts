// The progress of the window's build run as the top bar and the status bar show it.
import type { RunSlice } from "../../base/store_state";

/** The run fields the progress reads. */
export type RunProgressFields = Pick<RunSlice, "active" | "state" | "started">;

export interface RunProgress {
  kind: "inactive" | "waiting" | "active";
  phase: number | null;
  phaseTotal: number | null;
  cycle: number | null;
  cycleMax: number | null;
  elapsedSeconds: number | null;
}

const INACTIVE: RunProgress = {
  kind: "inactive",
  phase: null,
  phaseTotal: null,
  cycle: null,
  cycleMax: null,
  elapsedSeconds: null,
};

/** A number from a text that, trimmed, is decimal digits only; null otherwise. */
export function digitsValue(value: unknown): number | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return /^\d+$/.test(trimmed) ? Number(trimmed) : null;
}

function runMeta(run: RunProgressFields): Record<string, unknown> {
  const state = run.state as { run?: { meta?: unknown } } | null;
  const meta = state?.run?.meta;
  return meta && typeof meta === "object" ? (meta as Record<string, unknown>) : {};
}

/** Start time in milliseconds: the meta field `started` (seconds), else the start event's date. */
function startedAtMs(run: RunProgressFields, meta: Record<string, unknown>): number | null {
  const seconds = digitsValue(meta.started);
  if (seconds !== null) return seconds * 1000;
  const startedAt = (run.started as { startedAt?: unknown } | null)?.startedAt;
  if (typeof startedAt !== "string") return null;
  const parsed = Date.parse(startedAt);
  return Number.isNaN(parsed) ? null : parsed;
}

/** The run's kind, phase, attempt and elapsed seconds at `nowMs` (0: no elapsed time). */
export function runProgress(run: RunProgressFields, nowMs: number): RunProgress {
  if (!run.active) return INACTIVE;
  const meta = runMeta(run);
  const start = startedAtMs(run, meta);
  return {
    kind: meta.status === "waiting" ? "waiting" : "active",
    phase: digitsValue(meta.phase_cur),
    phaseTotal: digitsValue(meta.phase_total),
    cycle: digitsValue(meta.cycle),
    cycleMax: digitsValue(meta.cycle_max),
    elapsedSeconds: start === null || nowMs <= 0 ? null : Math.max(0, Math.floor((nowMs - start) / 1000)),
  };
}

/** A number for display, or "—" when missing. */
export const orDash = (value: number | null) => (value === null ? "—" : String(value));
