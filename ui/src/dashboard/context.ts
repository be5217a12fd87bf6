// What every indicator and block of one build shares: the windows, the buckets, the rows of each
// window, the phases indexed by run, the Trello feeds' state, the deliveries and the conversion.
import { convert } from "./prefs";
import { deliveriesIn, feedStatus, type Delivery } from "./deliveries";
import type { BoardFeed, Currency, MetricsPhase, MetricsRun, MetricsSession, Note, Outcome, PainelInput, Reason, Window } from "./types";
import { fail, ok } from "./types";
import { inside, periodWindows, sparklineBuckets } from "./windows";

export interface BuildContext {
  input: PainelInput;
  currency: Currency;
  window: Window;
  previousWindow: Window;
  buckets: Window[];
  runs: { cw: MetricsRun[]; pw: MetricsRun[] };
  sessions: { cw: MetricsSession[]; pw: MetricsSession[] };
  /** The runs and the sessions with a cost of each window (a run's cost always counts). */
  costed: { cw: Array<MetricsRun | MetricsSession>; pw: Array<MetricsRun | MetricsSession> };
  phasesOf: (run: MetricsRun) => Iterable<MetricsPhase>;
  /** The feeds' reason when they cannot be used; null when they can. */
  trelloReason: Reason | null;
  feeds: BoardFeed[];
  deliveries: { cw: Delivery[]; pw: Delivery[] };
  engineNote: Note;
  /** The value of 1 USD in the chosen currency; null without an exchange rate. */
  usdRate: number | null;
}

/**
 * The phases of each run, grouped in one pass. The store answers them ordered by run row id and
 * phase number; a list in another order has each run's phases sorted by number.
 */
export class PhaseIndex {
  private static readonly none: readonly MetricsPhase[] = [];
  private readonly byRun = new Map<number, MetricsPhase[]>();

  constructor(phases: readonly MetricsPhase[]) {
    let ordered = true;
    let previous: MetricsPhase | undefined;
    for (const phase of phases) {
      const group = this.byRun.get(phase.runRowId);
      if (group) group.push(phase);
      else this.byRun.set(phase.runRowId, [phase]);
      if (previous && (previous.runRowId > phase.runRowId || (previous.runRowId === phase.runRowId && previous.num > phase.num))) ordered = false;
      previous = phase;
    }
    if (!ordered) for (const group of this.byRun.values()) group.sort((a, b) => a.num - b.num);
  }

  of(runRowId: number): readonly MetricsPhase[] {
    return this.byRun.get(runRowId) ?? PhaseIndex.none;
  }
}

const phaseIndexes = new WeakMap<readonly MetricsPhase[], PhaseIndex>();

/** The phase index of a list; kept per list, so a rebuild of the same data reuses it. */
export function indexPhases(phases: readonly MetricsPhase[]): PhaseIndex {
  let index = phaseIndexes.get(phases);
  if (!index) phaseIndexes.set(phases, (index = new PhaseIndex(phases)));
  return index;
}

export function buildContext(input: PainelInput): BuildContext {
  const { window, previousWindow } = periodWindows(input.filters.period, input.now);
  const byRun = indexPhases(input.dataset.phases);
  const trelloReason = feedStatus(input.boards, input.trelloConnected);
  const feeds = trelloReason === null ? input.boards : [];
  const currency = input.filters.currency;
  const runs = {
    cw: input.dataset.runs.filter((run) => inside(window, run.startedAt)),
    pw: input.dataset.runs.filter((run) => inside(previousWindow, run.startedAt)),
  };
  const sessions = {
    cw: input.dataset.sessions.filter((session) => inside(window, session.startedAt)),
    pw: input.dataset.sessions.filter((session) => inside(previousWindow, session.startedAt)),
  };
  return {
    input,
    currency,
    window,
    previousWindow,
    buckets: sparklineBuckets(window),
    runs,
    sessions,
    costed: {
      cw: [...runs.cw, ...sessions.cw.filter(hasCost)],
      pw: [...runs.pw, ...sessions.pw.filter(hasCost)],
    },
    phasesOf: (run) => byRun.of(run.id),
    trelloReason,
    feeds,
    deliveries: { cw: deliveriesIn(feeds, window), pw: deliveriesIn(feeds, previousWindow) },
    engineNote: input.filters.engine || input.filters.model ? "not_filtered_by_engine" : null,
    usdRate: convert(1, "USD", currency, input.prefs.fxRate),
  };
}

/** A USD amount in the chosen currency, or "no_fx_rate". */
export function inCurrency(context: BuildContext, usd: number): Outcome<number> {
  return context.usdRate === null ? fail("no_fx_rate") : ok(usd * context.usdRate);
}

export const costOf = (row: { costUsd: number | null }): number => (row.costUsd !== null && Number.isFinite(row.costUsd) ? row.costUsd : 0);
export const hasCost = (row: { costUsd: number | null }): boolean => row.costUsd !== null && Number.isFinite(row.costUsd);

/** The key of a run or session in per-engine figures: its model when set, else its engine. */
export const engineKey = (row: { model: string | null; engine: string }): string => (row.model ? row.model : row.engine);

/** The first n items by the order, keeping equal items in their given order, without sorting all. */
export function firstBy<T>(items: Iterable<T>, n: number, before: (a: T, b: T) => boolean): T[] {
  const kept: T[] = [];
  for (const item of items) {
    let at = kept.length;
    while (at > 0 && before(item, kept[at - 1])) at--;
    if (at < n) {
      kept.splice(at, 0, item);
      if (kept.length > n) kept.pop();
    }
  }
  return kept;
}

/** Keeps the newest n dated items; equal dates keep their arrival order. */
export class NewestFirst<T extends { date: number }> {
  readonly kept: T[] = [];
  constructor(private readonly n: number) {}

  /** Whether an item of this date would be kept (checked before building it). */
  wants(date: number): boolean {
    return this.kept.length < this.n || date > this.kept[this.kept.length - 1].date;
  }

  add(item: T): void {
    if (!this.wants(item.date)) return;
    let at = this.kept.length;
    while (at > 0 && item.date > this.kept[at - 1].date) at--;
    this.kept.splice(at, 0, item);
    if (this.kept.length > this.n) this.kept.pop();
  }
}
