// Blocks drawn from the boards' moves: deliveries by week and where the lead time is spent.
import type { BuildContext } from "./context";
import { leadTime } from "./deliveries";
import type { Outcome, StagesRecord, WeeksRecord } from "./types";
import { fail, ok } from "./types";
import { bucketIndex, weekBuckets } from "./windows";

export const NO_LABEL = "__sem_etiqueta__";

export function deliveriesByWeek(context: BuildContext): Outcome<WeeksRecord> {
  if (context.trelloReason) return fail(context.trelloReason);
  const weeks = weekBuckets(context.window);
  const legend = new Map<string, { key: string; label: string | null; count: number; color: string | null }>();
  const perWeek = weeks.map(() => new Map<string, number>());
  for (const delivery of context.deliveries.cw) {
    const key = delivery.label ? delivery.label.id : NO_LABEL;
    const entry = legend.get(key) ?? { key, label: delivery.label?.name ?? null, count: 0, color: delivery.label?.color ?? null };
    entry.count++;
    legend.set(key, entry);
    const index = bucketIndex(weeks, delivery.deliveredAt);
    if (index >= 0) perWeek[index].set(key, (perWeek[index].get(key) ?? 0) + 1);
  }
  const ordered = [...legend.values()].sort((a, b) => {
    if ((a.key === NO_LABEL) !== (b.key === NO_LABEL)) return a.key === NO_LABEL ? 1 : -1;
    return b.count - a.count;
  });
  return ok({
    weeks: weeks.map((window, i) => {
      const segments = ordered.filter((entry) => perWeek[i].has(entry.key)).map((entry) => ({ key: entry.key, count: perWeek[i].get(entry.key)! }));
      return { window, total: segments.reduce((sum, s) => sum + s.count, 0), segments };
    }),
    legend: ordered,
    total: context.deliveries.cw.length,
  });
}

/** x × 10 rounded to the nearest integer (halves upward), divided by 10. */
export const round1 = (x: number): number => Math.floor(x * 10 + 0.5) / 10;

export function timeSpent(context: BuildContext): Outcome<StagesRecord> {
  if (context.trelloReason) return fail(context.trelloReason);
  const lead = leadTime(context.feeds, context.deliveries.cw);
  if (!lead.ok) return lead;
  const H = lead.value.seconds / 3600;
  const samples = lead.value.samples.filter((sample) => sample.seconds > 0);
  if (samples.length === 0 || !(H > 0)) return fail("no_data");

  const machine = new Set<string>();
  const names = new Map<string, string>();
  for (const feed of context.feeds) {
    for (const rule of feed.flow?.rules ?? []) if (rule.moment === "started" && typeof rule.listId === "string") machine.add(rule.listId);
    for (const list of feed.moves?.lists ?? []) if (!names.has(list.id)) names.set(list.id, list.name || list.id);
  }
  const shares = new Map<string, number>();
  for (const sample of samples) {
    const { timeline, index } = sample.delivery;
    for (let i = sample.startIndex; i < index; i++) {
      const listId = timeline[i].toListId;
      shares.set(listId, (shares.get(listId) ?? 0) + (timeline[i + 1].date - timeline[i].date) / sample.seconds);
    }
  }
  const stages = [...shares].map(([listId, share]) => ({
    listId,
    name: names.get(listId) ?? listId,
    hours: round1((share / samples.length) * H),
    kind: machine.has(listId) ? ("machine" as const) : ("human" as const),
    pct: 0,
  }));
  const remainder = round1(round1(H) - stages.reduce((sum, stage) => sum + stage.hours, 0));
  if (remainder !== 0 && stages.length > 0) {
    const largest = stages.reduce((best, stage) => (stage.hours > best.hours ? stage : best), stages[0]);
    largest.hours = round1(largest.hours + remainder);
  }
  for (const stage of stages) stage.pct = (stage.hours / H) * 100;
  const sumOf = (kind: "machine" | "human") => round1(stages.filter((s) => s.kind === kind).reduce((sum, s) => sum + s.hours, 0));
  const humanHours = sumOf("human");
  return ok({ stages, machineHours: sumOf("machine"), humanHours, humanPct: (humanHours / H) * 100, medianHours: H });
}
