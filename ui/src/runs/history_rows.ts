// The history screen's reading of run and session rows: names, filters, the developer log file
// of a run, the options to run it again and the run fields that show it read-only.
import { stripTerminal } from "./activity_feed";
import { runStatusOf, type RunDisplayStatus } from "./run_history";
import { acceptsEffort, isEngineId, PROJECT_PHASES_DOC, type RunOptions, type Verify } from "./run_form";
import { initialRunFields, type RunFields } from "./run_model";

export interface RunRow {
  id?: number;
  runId: string;
  projectPath: string;
  startedAt: number;
  endedAt: number | null;
  status: string;
  input: string;
  engine?: string;
  model?: string;
  costUsd?: number | null;
  tokensIn?: number;
  tokensOut?: number;
  tokensCacheRead?: number;
  tokensCacheCreate?: number;
  options?: Partial<RunOptions> | null;
  [field: string]: unknown;
}

export interface SessionRow {
  sessionId?: string;
  command?: string;
  engine?: string;
  model?: string | null;
  startedAt?: number;
  endedAt?: number | null;
  costUsd?: number | null;
  tokens?: unknown;
  projectPath?: string;
  [field: string]: unknown;
}

export type Period = "today" | "7d" | "30d" | "all";

export interface HistoryFilters {
  search: string;
  period: Period;
  status: "all" | RunDisplayStatus;
  hideNotStarted: boolean;
}

export const displayStatusOf = (row: RunRow): RunDisplayStatus => runStatusOf(row);

/** The feature folder after .spec/features/ in the input, else its last segment, else "". */
export function specNameOf(input: unknown): string {
  if (typeof input !== "string") return "";
  const feature = /\.spec[\\/]features[\\/]([^\\/]+)[\\/]/.exec(input);
  if (feature) return feature[1];
  const parts = input.split(/[\\/]/);
  return parts[parts.length - 1] ?? "";
}

export function runTokens(row: RunRow): number {
  return (row.tokensIn ?? 0) + (row.tokensOut ?? 0) + (row.tokensCacheRead ?? 0) + (row.tokensCacheCreate ?? 0);
}

export function sessionTokens(row: SessionRow): number {
  const tokens = row.tokens && typeof row.tokens === "object" ? (row.tokens as Record<string, unknown>) : {};
  return ["input_tokens", "output_tokens", "cache_read_input_tokens", "cache_creation_input_tokens"].reduce(
    (sum, key) => sum + (typeof tokens[key] === "number" ? (tokens[key] as number) : 0),
    0,
  );
}

const PERIOD_DAYS: Record<Exclude<Period, "all">, number> = { today: 1, "7d": 7, "30d": 30 };

/** Local midnight of today moved back by days − 1, in Unix seconds; null for all. */
export function periodStart(period: Period, nowMs: number): number | null {
  if (period === "all") return null;
  const midnight = new Date(nowMs);
  midnight.setHours(0, 0, 0, 0);
  midnight.setDate(midnight.getDate() - (PERIOD_DAYS[period] - 1));
  return Math.floor(midnight.getTime() / 1000);
}

const matches = (needle: string, ...fields: unknown[]) => fields.some((field) => typeof field === "string" && field.toLowerCase().includes(needle));

export function filterRuns(rows: readonly RunRow[], filters: HistoryFilters, nowMs: number): RunRow[] {
  const needle = filters.search.trim().toLowerCase();
  const start = periodStart(filters.period, nowMs);
  return rows.filter((row) => {
    if (start !== null && row.startedAt < start) return false;
    const status = displayStatusOf(row);
    if (filters.hideNotStarted && status === "nao-iniciou") return false;
    if (filters.status !== "all" && filters.status !== status) return false;
    return !needle || matches(needle, specNameOf(row.input), row.runId, row.input);
  });
}

export function filterSessions(rows: readonly SessionRow[], filters: HistoryFilters, nowMs: number): SessionRow[] {
  const needle = filters.search.trim().toLowerCase();
  const start = periodStart(filters.period, nowMs);
  return rows.filter((row) => {
    if (start !== null && (typeof row.startedAt !== "number" || row.startedAt < start)) return false;
    return !needle || matches(needle, row.model, row.command, row.sessionId);
  });
}

const CLOCK_LINE = /^\[(\d{2}):(\d{2}):(\d{2})\]\s*(.*)$/;

/**
 * The lines of the project's developer log that fall within a run: each "[hh:mm:ss] message" is
 * dated on the UTC day of the run's start, or the next day when it would be more than 60 s
 * before the start. Lines in any other form are left out.
 */
export function developerLogEntries(text: string, startedAt: number, endOrNow: number): { type: "run.log"; line: string; ts: string }[] {
  const day = Math.floor(startedAt / 86400) * 86400;
  const entries: { type: "run.log"; line: string; ts: string }[] = [];
  for (const raw of text.split("\n")) {
    const line = stripTerminal(raw).replace(/\s+$/, "");
    const match = CLOCK_LINE.exec(line);
    if (!match) continue;
    let at = day + Number(match[1]) * 3600 + Number(match[2]) * 60 + Number(match[3]);
    if (at < startedAt - 60) at += 86400;
    if (at < startedAt || at > endOrNow) continue;
    entries.push({ type: "run.log", line: `[${match[1]}:${match[2]}:${match[3]}] ${match[4]}`, ts: new Date(at * 1000).toISOString() });
  }
  return entries;
}

/** The options to run a history row again. */
export function historyRunOptions(row: RunRow): RunOptions {
  const stored = (row.options ?? {}) as Partial<RunOptions>;
  const engine = isEngineId(row.engine) ? row.engine : "codex";
  const options: RunOptions = {
    engine,
    maxCycles: typeof stored.maxCycles === "number" ? stored.maxCycles : 3,
    verify: (["always", "auto", "off"] as Verify[]).includes(stored.verify as Verify) ? (stored.verify as Verify) : "always",
    keepGoing: stored.keepGoing === true,
    doc: row.input.trim() === "" ? PROJECT_PHASES_DOC : row.input,
  };
  if (typeof stored.from === "number") options.from = stored.from;
  if (typeof stored.testCmd === "string") options.testCmd = stored.testCmd;
  if (typeof stored.effort === "string" && acceptsEffort(engine, stored.effort)) options.effort = stored.effort;
  if (typeof stored.model === "string" && stored.model) options.model = stored.model;
  return options;
}

const iso = (seconds: number | null) => (seconds === null ? "" : new Date(seconds * 1000).toISOString());

/** The `run.finished` a finished history row stands for; null while it runs. */
export function syntheticFinished(row: RunRow): RunFields["finished"] {
  if (row.status === "running") return null;
  const decimal = (value: unknown) => (typeof value === "number" ? String(value) : "0");
  return {
    type: "run.finished",
    project: row.projectPath,
    run: row.runId,
    status: row.status,
    exitCode: null,
    endedAt: iso(row.endedAt),
    meta: {
      run: row.runId,
      project: row.projectPath,
      engine: row.engine ?? "",
      input: row.input,
      status: row.status === "cancelado" ? "failed" : row.status,
      tokens_in: decimal(row.tokensIn),
      tokens_out: decimal(row.tokensOut),
      tokens_cache_read: decimal(row.tokensCacheRead),
      tokens_cache_create: decimal(row.tokensCacheCreate),
      cost_usd: decimal(row.costUsd),
      ended: row.endedAt === null ? "" : String(row.endedAt),
    },
  } as RunFields["finished"];
}

/** The run fields that show a history row read-only: from its matched snapshot, else from the row alone. */
export function historicalRunFields(row: RunRow, snapshot: Record<string, unknown> | null, log: unknown[]): RunFields {
  const finished = syntheticFinished(row);
  const state = snapshot?.matched === true ? (snapshot.state as Record<string, unknown> | undefined) : undefined;
  const started = {
    type: "run.started",
    project: row.projectPath,
    run: row.runId,
    startedAt: iso(row.startedAt),
    scriptSha256: "",
    argv: [],
    options: historyRunOptions(row),
  };
  if (state) {
    return { ...initialRunFields(), state: { type: "run.state", project: row.projectPath, run: state.run, live: state.live, merged: state.merged, ts: state.ts }, started, finished, log };
  }
  return {
    ...initialRunFields(),
    started,
    finished,
    active: row.status === "running",
    state: { type: "run.state", project: row.projectPath, run: { meta: { status: row.status, input: row.input, run: row.runId } }, merged: { tokensTotal: runTokens(row), costTotal: row.costUsd ?? 0 } },
    log,
  };
}
