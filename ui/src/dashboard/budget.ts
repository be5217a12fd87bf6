// The month budget over every project and no filters: spending to date, last month to the same
// day, the projected month total and the running total per day.
import { hasCost, type BuildContext } from "./context";
import { convert } from "./prefs";
import type { BudgetRecord, MetricsDataset, Outcome } from "./types";
import { fail, ok } from "./types";
import { bucketIndex, budgetMonths, dayBuckets, inside } from "./windows";

export function budgetRecord(context: BuildContext, month: MetricsDataset): Outcome<BudgetRecord> {
  const { budget: money, fxRate } = context.input.prefs;
  if (!money) return fail("no_budget");
  const budget = convert(money.amount, money.currency, context.currency, fxRate);
  const rate = context.usdRate;
  if (budget === null || rate === null) return fail("no_fx_rate");
  const { current, previous, daysInMonth, daysElapsed } = budgetMonths(context.input.now);
  const days = dayBuckets(current);
  const perDay = days.map(() => 0);
  let spent = 0;
  let previousSpent = 0;
  const add = (row: { costUsd: number | null; startedAt: number }) => {
    if (!hasCost(row)) return;
    const amount = (row.costUsd as number) * rate;
    if (inside(current, row.startedAt)) {
      spent += amount;
      const index = bucketIndex(days, row.startedAt);
      if (index >= 0) perDay[index] += amount;
    } else if (inside(previous, row.startedAt)) previousSpent += amount;
  };
  month.runs.forEach(add);
  month.sessions.forEach(add);
  let running = 0;
  const sparkline = perDay.map((amount) => (running += amount));
  const projection = (spent / daysElapsed) * daysInMonth;
  return ok({
    budget,
    spent,
    previousSpent,
    daysInMonth,
    daysElapsed,
    projection,
    alert: projection > budget,
    usedPct: (spent / budget) * 100,
    daily: budget / daysInMonth,
    variationPct: previousSpent > 0 ? ((spent - previousSpent) / previousSpent) * 100 : null,
    sparkline,
    ignoresFilters: true,
  });
}
