// Blocks of quality and attention: rework, failures after publishing and their recovery, retries
// by phase type, the most expensive cards and the recent activity.
import { costOf, firstBy, inCurrency, NewestFirst, type BuildContext } from "./context";
import { median } from "./deliveries";
import { phaseTypeCache } from "./phase_type";
import type { ActivityEvent, MetricsRun, Outcome, PhaseType, QualityBlock, Recovery, TopCard } from "./types";
import { fail, ok } from "./types";
import { inside } from "./windows";

function publishFailures(context: BuildContext): { failures: number; ended: number[]; open: number } {
  const limit = context.input.prefs.publishFailureDays * 86400;
  let failures = 0;
  let open = 0;
  const ended: number[] = [];
  for (const delivery of context.deliveries.cw) {
    const done = delivery.feed.doneListId;
    const next = delivery.timeline[delivery.index + 1];
    if (!next || next.toListId === done || next.date - delivery.deliveredAt > limit) continue;
    failures++;
    const back = delivery.timeline.slice(delivery.index + 2).find((move) => move.toListId === done);
    if (back) ended.push(back.date - next.date);
    else open++;
  }
  return { failures, ended, open };
}

export function quality(context: BuildContext): QualityBlock {
  const typeOf = phaseTypeCache();
  let total = 0;
  let repeated = 0;
  const retries = new Map<PhaseType, number>();
  for (const run of context.runs.cw) {
    for (const phase of context.phasesOf(run)) {
      if (phase.status === "done" || phase.status === "failed") {
        total++;
        if (phase.attempt > 1) repeated++;
      }
      if (phase.attempt > 1) {
        const type = typeOf(phase.title);
        retries.set(type, (retries.get(type) ?? 0) + phase.attempt - 1);
      }
    }
  }
  const reason = context.trelloReason;
  const deliveries = context.deliveries.cw.length;
  const failed = publishFailures(context);
  let recovery: Outcome<Recovery>;
  if (reason) recovery = fail(reason);
  else if (failed.failures === 0) recovery = ok({ kind: "no_incidents" });
  else if (failed.ended.length === 0) recovery = ok({ kind: "open", open: failed.open });
  else recovery = ok({ kind: "median", seconds: median(failed.ended)!, open: failed.open });
  return {
    rework: total === 0 ? fail("no_data") : ok({ count: repeated, total, pct: (repeated / total) * 100 }),
    publishFailure: reason
      ? fail(reason)
      : deliveries === 0
        ? fail("no_data")
        : ok({ failures: failed.failures, deliveries, pct: (failed.failures / deliveries) * 100 }),
    recovery,
    retries: [...retries].map(([type, count]) => ({ type, count })).sort((a, b) => b.count - a.count),
    note: context.engineNote,
  };
}

export function topCards(context: BuildContext): Outcome<TopCard[]> {
  const names = new Map<string, string>();
  for (const feed of context.input.boards) for (const card of feed.moves?.cards ?? []) if (!names.has(card.cardId)) names.set(card.cardId, card.name);
  const cards = new Map<string, { costUsd: number; seconds: number; retries: number }>();
  const entry = (cardId: string) => {
    let card = cards.get(cardId);
    if (!card) cards.set(cardId, (card = { costUsd: 0, seconds: 0, retries: 0 }));
    return card;
  };
  const add = (row: { cardId: string | null; costUsd: number | null; startedAt: number; endedAt: number | null }) => {
    if (!row.cardId) return null;
    const card = entry(row.cardId);
    card.costUsd += costOf(row);
    if (row.endedAt !== null) card.seconds += row.endedAt - row.startedAt;
    return card;
  };
  for (const run of context.runs.cw) {
    const card = add(run);
    if (card) for (const phase of context.phasesOf(run)) if (phase.attempt > 1) card.retries += phase.attempt - 1;
  }
  context.sessions.cw.forEach(add);
  if (cards.size === 0) return fail("no_data");
  const rows: TopCard[] = [...cards].map(([cardId, card]) => ({
    cardId,
    name: names.get(cardId) ?? cardId.slice(0, 8),
    named: names.has(cardId),
    costUsd: card.costUsd,
    hours: card.seconds / 3600,
    retries: card.retries,
    cost: inCurrency(context, card.costUsd),
  }));
  return ok(firstBy(rows, 5, (a, b) => a.costUsd > b.costUsd || (a.costUsd === b.costUsd && a.hours > b.hours)));
}

/** The newest events of the window; an event is only built when it would be kept. */
function newestEvents(context: BuildContext, n: number): ActivityEvent[] {
  const { window, input } = context;
  const newest = new NewestFirst<ActivityEvent>(n);
  for (const session of input.dataset.sessions) {
    if (session.command === "planning" && session.endedAt !== null && inside(window, session.endedAt) && newest.wants(session.endedAt)) {
      newest.add({ kind: "spec_generated", date: session.endedAt, project: session.project, sessionId: session.id });
    }
  }
  const ended: MetricsRun[] = input.dataset.runs.filter((run) => run.endedAt !== null && inside(window, run.endedAt));
  for (const run of ended) {
    if (!newest.wants(run.endedAt!)) continue;
    for (const phase of context.phasesOf(run)) {
      if (phase.attempt > 1) newest.add({ kind: "phase_repeated", date: run.endedAt!, project: run.project, runId: run.runId, num: phase.num, title: phase.title, attempt: phase.attempt });
    }
  }
  for (const run of ended) {
    if (!newest.wants(run.endedAt!)) continue;
    for (const phase of context.phasesOf(run)) {
      if (phase.attempt <= 1 && phase.status === "done") newest.add({ kind: "phase_done", date: run.endedAt!, project: run.project, runId: run.runId, num: phase.num, title: phase.title });
    }
  }
  for (const feed of context.feeds) {
    if (!feed.doneListId || !feed.moves) continue;
    const names = new Map(feed.moves.cards.map((card) => [card.cardId, card.name]));
    for (const move of feed.moves.moves) {
      if (move.toListId === feed.doneListId && inside(window, move.date) && newest.wants(move.date)) {
        newest.add({ kind: "publish", date: move.date, boardId: feed.boardId, cardId: move.cardId, cardName: names.get(move.cardId) ?? move.cardName, memberName: move.memberName });
      }
    }
  }
  return newest.kept;
}

export function activity(context: BuildContext): Outcome<ActivityEvent[]> {
  const events = newestEvents(context, 5);
  return events.length === 0 ? fail("no_data") : ok(events);
}
