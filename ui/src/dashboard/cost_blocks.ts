// Blocks drawn from the runs and sessions: cost per day by engine and the engines table.
import { costOf, engineKey, inCurrency, type BuildContext } from "./context";
import { convert } from "./prefs";
import type { CostPerDayRecord, EngineRow, MetricsRun, MetricsSession, Outcome } from "./types";
import { fail, ok } from "./types";
import { bucketIndex, dayBuckets } from "./windows";

export function costPerDay(context: BuildContext): Outcome<CostPerDayRecord> {
  const rows = context.costed.cw;
  if (rows.length === 0) return fail("no_data");
  const rate = context.usdRate;
  if (rate === null) return fail("no_fx_rate");
  const days = dayBuckets(context.window);
  const perDay = days.map(() => new Map<string, number>());
  const totals = new Map<string, number>();
  for (const row of rows) {
    const key = engineKey(row);
    const amount = costOf(row) * rate;
    totals.set(key, (totals.get(key) ?? 0) + amount);
    const index = bucketIndex(days, row.startedAt);
    if (index >= 0) perDay[index].set(key, (perDay[index].get(key) ?? 0) + amount);
  }
  const series = [...totals].map(([key, amount]) => ({ key, amount })).sort((a, b) => b.amount - a.amount);
  const { budget, fxRate } = context.input.prefs;
  const now = context.input.now;
  const monthDays = new Date(now.getFullYear(), now.getMonth() + 1, 0).getDate();
  let dailyBudget: Outcome<number> = fail("no_budget");
  if (budget) {
    const converted = convert(budget.amount, budget.currency, context.currency, fxRate);
    dailyBudget = converted === null ? fail("no_fx_rate") : ok(converted / monthDays);
  }
  return ok({
    series,
    days: days.map((window, i) => {
      const segments = series.filter((s) => perDay[i].has(s.key)).map((s) => ({ key: s.key, amount: perDay[i].get(s.key)! }));
      return { window, total: segments.reduce((sum, s) => sum + s.amount, 0), segments };
    }),
    periodSpent: series.reduce((sum, s) => sum + s.amount, 0),
    dailyBudget,
  });
}

/** Nearest-rank 95th percentile: the value at position max(1, ceil(0.95 n)) of the sorted values. */
export function p95(values: readonly number[]): number | null {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.max(1, Math.ceil(0.95 * sorted.length)) - 1];
}

interface Tokens {
  input_tokens?: unknown;
  output_tokens?: unknown;
  cache_read_input_tokens?: unknown;
  cache_creation_input_tokens?: unknown;
}

const member = (tokens: unknown, name: keyof Tokens): number => {
  const value = tokens && typeof tokens === "object" ? (tokens as Tokens)[name] : undefined;
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
};

export function enginesTable(context: BuildContext): Outcome<EngineRow[]> {
  const rows = new Map<string, EngineRow & { uses: Map<string, number>; durations: number[]; runRows: MetricsRun[] }>();
  const rowOf = (item: MetricsRun | MetricsSession) => {
    const key = engineKey(item);
    let row = rows.get(key);
    if (!row) {
      row = {
        model: key,
        engine: item.engine,
        mainUse: "",
        executions: 0,
        runs: 0,
        tokens: { input: 0, output: 0, cache: 0 },
        costUsd: 0,
        success: { finalized: 0, finished: 0, pct: null },
        p95Seconds: null,
        donePhases: 0,
        costPerDonePhaseUsd: null,
        cost: fail("no_data"),
        costPerDonePhase: fail("no_data"),
        uses: new Map(),
        durations: [],
        runRows: [],
      };
      rows.set(key, row);
    }
    row.executions++;
    row.costUsd += costOf(item);
    if (item.endedAt !== null) row.durations.push(item.endedAt - item.startedAt);
    return row;
  };
  for (const run of context.runs.cw) {
    const row = rowOf(run);
    row.runs++;
    row.runRows.push(run);
    row.uses.set("run", (row.uses.get("run") ?? 0) + 1);
    row.tokens.input += run.tokensIn;
    row.tokens.output += run.tokensOut;
    row.tokens.cache += run.tokensCacheRead + run.tokensCacheCreate;
    if (run.status !== "running") row.success.finalized++;
    if (run.status === "finished") row.success.finished++;
  }
  for (const session of context.sessions.cw) {
    const row = rowOf(session);
    row.uses.set(session.command, (row.uses.get(session.command) ?? 0) + 1);
    row.tokens.input += member(session.tokens, "input_tokens");
    row.tokens.output += member(session.tokens, "output_tokens");
    row.tokens.cache += member(session.tokens, "cache_read_input_tokens") + member(session.tokens, "cache_creation_input_tokens");
  }
  if (rows.size === 0) return fail("no_data");
  for (const row of rows.values()) {
    for (const run of row.runRows) {
      for (const phase of context.phasesOf(run)) {
        if (phase.status !== "done") continue;
        const target = phase.model ? rows.get(phase.model) : row;
        if (target) target.donePhases++;
      }
    }
  }
  const table: EngineRow[] = [];
  for (const full of rows.values()) {
    const { uses, durations } = full;
    const row: EngineRow = { ...full };
    delete (row as Partial<typeof full>).uses;
    delete (row as Partial<typeof full>).durations;
    delete (row as Partial<typeof full>).runRows;
    let best = 0;
    for (const [use, count] of uses) if (count > best) [row.mainUse, best] = [use, count];
    row.success.pct = row.success.finalized > 0 ? (row.success.finished / row.success.finalized) * 100 : null;
    row.p95Seconds = p95(durations);
    row.costPerDonePhaseUsd = row.donePhases > 0 ? row.costUsd / row.donePhases : null;
    row.cost = inCurrency(context, row.costUsd);
    row.costPerDonePhase = row.costPerDonePhaseUsd === null ? fail("no_data") : inCurrency(context, row.costPerDonePhaseUsd);
    table.push(row);
  }
  table.sort((a, b) => b.costUsd - a.costUsd || b.executions - a.executions);
  return ok(table);
}

