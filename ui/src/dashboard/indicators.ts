// The six key indicators: value, variation against the previous window, sparkline and goal.
import { costOf, inCurrency, type BuildContext } from "./context";
import { leadTime, median, type Delivery } from "./deliveries";
import { convert } from "./prefs";
import type { BudgetRecord, Goal, Kpi, MetricsRun, MetricsSession, Outcome, Variation, Window } from "./types";
import { fail, ok } from "./types";
import { bucketIndex } from "./windows";

export function absoluteVariation(current: Outcome<number>, previous: Outcome<number>, noBase = false): Variation {
  if (noBase || !current.ok || !previous.ok) return { kind: "no_base" };
  return { kind: "absolute", delta: current.value - previous.value };
}

export function percentVariation(current: Outcome<number>, previous: Outcome<number>): Variation {
  if (!current.ok || !previous.ok || previous.value === 0) return { kind: "no_base" };
  return { kind: "percent", delta: ((current.value - previous.value) / previous.value) * 100 };
}

export function pointsVariation(current: Outcome<number>, previous: Outcome<number>): Variation {
  if (!current.ok || !previous.ok) return { kind: "no_base" };
  return { kind: "points", delta: current.value - previous.value };
}

export function goalOf(value: Outcome<number>, target: number | null, direction: "atMost" | "atLeast"): Goal {
  if (!value.ok || target === null) return { status: "unavailable", target, direction };
  const inside = direction === "atMost" ? value.value <= target : value.value >= target;
  return { status: inside ? "inside" : "outside", target, direction };
}

const NO_GOAL: Goal = { status: "none", target: null, direction: null };

function perBucket<T>(buckets: readonly Window[], items: readonly T[], timeOf: (item: T) => number): T[][] {
  const placed: T[][] = buckets.map(() => []);
  for (const item of items) {
    const index = bucketIndex(buckets, timeOf(item));
    if (index >= 0) placed[index].push(item);
  }
  return placed;
}

function deliveriesKpi(context: BuildContext): Kpi {
  const { trelloReason, deliveries, buckets } = context;
  const value: Outcome<number> = trelloReason ? fail(trelloReason) : ok(deliveries.cw.length);
  const previous: Outcome<number> = trelloReason ? fail(trelloReason) : ok(deliveries.pw.length);
  return {
    id: "deliveries",
    unit: "count",
    value,
    variation: absoluteVariation(value, previous, deliveries.pw.length === 0),
    sparkline: deliveries.cw.length > 0 ? perBucket(buckets, deliveries.cw, (d) => d.deliveredAt).map((list) => list.length) : null,
    goal: goalOf(value, context.input.prefs.slos.deliveriesPerPeriod, "atLeast"),
    note: context.engineNote,
  };
}

function leadTimeKpi(context: BuildContext): Kpi {
  const days = (deliveries: Delivery[]): Outcome<number> => {
    if (context.trelloReason) return fail(context.trelloReason);
    const lead = leadTime(context.feeds, deliveries);
    return lead.ok ? ok(lead.value.seconds / 86400) : lead;
  };
  const value = days(context.deliveries.cw);
  let sparkline: Array<number | null> | null = null;
  if (value.ok) {
    const lead = leadTime(context.feeds, context.deliveries.cw);
    const samples = lead.ok ? lead.value.samples : [];
    sparkline = perBucket(context.buckets, samples, (s) => s.delivery.deliveredAt).map((list) => median(list.map((s) => s.seconds / 86400)));
  }
  return {
    id: "leadTime",
    unit: "days",
    value,
    variation: absoluteVariation(value, days(context.deliveries.pw)),
    sparkline,
    goal: goalOf(value, context.input.prefs.slos.leadTimeDays, "atMost"),
    note: context.engineNote,
  };
}

function firstTry(context: BuildContext, runs: readonly MetricsRun[]): { firstTry: number; finished: number } {
  let first = 0;
  let finished = 0;
  for (const run of runs) {
    for (const phase of context.phasesOf(run)) {
      if (phase.status !== "done" && phase.status !== "failed") continue;
      finished++;
      if (phase.status === "done" && phase.attempt === 1) first++;
    }
  }
  return { firstTry: first, finished };
}

function firstTryKpi(context: BuildContext): Kpi {
  const share = (runs: readonly MetricsRun[]): Outcome<number> => {
    const counts = firstTry(context, runs);
    return counts.finished === 0 ? fail("no_data") : ok((counts.firstTry / counts.finished) * 100);
  };
  const value = share(context.runs.cw);
  const sparkline = value.ok
    ? perBucket(context.buckets, context.runs.cw, (run) => run.startedAt).map((runs) => {
        const counts = firstTry(context, runs);
        return counts.finished === 0 ? null : (counts.firstTry / counts.finished) * 100;
      })
    : null;
  return {
    id: "firstTrySuccess",
    unit: "pct",
    value,
    variation: pointsVariation(value, share(context.runs.pw)),
    sparkline,
    goal: goalOf(value, context.input.prefs.slos.firstTrySuccessPct, "atLeast"),
    note: null,
  };
}

type CostRow = MetricsRun | MetricsSession;

const sumUsd = (rows: readonly CostRow[]) => rows.reduce((sum, row) => sum + costOf(row), 0);

function totalCostKpi(context: BuildContext): Kpi {
  const current = context.costed.cw;
  const previous = context.costed.pw;
  const total = (rows: CostRow[]): Outcome<number> => (rows.length === 0 ? fail("no_data") : inCurrency(context, sumUsd(rows)));
  const value = total(current);
  const rate = context.usdRate ?? 0;
  return {
    id: "totalCost",
    unit: "money",
    value,
    variation: percentVariation(value, total(previous)),
    sparkline: value.ok ? perBucket(context.buckets, current, (row) => row.startedAt).map((rows) => sumUsd(rows) * rate) : null,
    goal: NO_GOAL,
    note: null,
  };
}

function costPerDeliveryKpi(context: BuildContext): Kpi {
  const figure = (rows: CostRow[], deliveries: number): Outcome<number> => {
    if (context.trelloReason) return fail(context.trelloReason);
    if (rows.length === 0 || deliveries === 0) return fail("no_data");
    return inCurrency(context, sumUsd(rows) / deliveries);
  };
  const current = context.costed.cw;
  const value = figure(current, context.deliveries.cw.length);
  const previous = figure(context.costed.pw, context.deliveries.pw.length);
  let sparkline: Array<number | null> | null = null;
  if (value.ok) {
    const rate = context.usdRate ?? 0;
    const costs = perBucket(context.buckets, current, (row) => row.startedAt);
    const delivered = perBucket(context.buckets, context.deliveries.cw, (d) => d.deliveredAt);
    sparkline = costs.map((rows, i) => (delivered[i].length === 0 ? null : (sumUsd(rows) / delivered[i].length) * rate));
  }
  const goalMoney = context.input.prefs.slos.costPerDelivery;
  return {
    id: "costPerDelivery",
    unit: "money",
    value,
    variation: percentVariation(value, previous),
    sparkline,
    goal: goalOf(value, convert(goalMoney.amount, goalMoney.currency, context.currency, context.input.prefs.fxRate), "atMost"),
    note: null,
  };
}

function budgetKpi(budget: Outcome<BudgetRecord>): Kpi {
  const value: Outcome<number> = budget.ok ? ok(budget.value.spent) : budget;
  const record = budget.ok ? budget.value : null;
  let goal: Goal = NO_GOAL;
  if (record) goal = goalOf(ok(record.projection), record.budget, "atMost");
  else if (!budget.ok && budget.reason === "no_fx_rate") goal = { status: "unavailable", target: null, direction: "atMost" };
  return {
    id: "budget",
    unit: "money",
    value,
    variation: record && record.previousSpent > 0 ? { kind: "percent", delta: ((record.spent - record.previousSpent) / record.previousSpent) * 100 } : { kind: "no_base" },
    sparkline: record ? (record.sparkline.length < 2 ? [0, ...record.sparkline] : record.sparkline) : null,
    goal,
    note: "ignores_filters",
  };
}

export function buildKpis(context: BuildContext, budget: Outcome<BudgetRecord>): Kpi[] {
  return [deliveriesKpi(context), leadTimeKpi(context), firstTryKpi(context), totalCostKpi(context), costPerDeliveryKpi(context), budgetKpi(budget)];
}
