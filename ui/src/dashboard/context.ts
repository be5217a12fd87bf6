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
  phasesOf: (run: MetricsRun) => MetricsPhase[];
  /** The feeds' reason when they cannot be used; null when they can. */
  trelloReason: Reason | null;
  feeds: BoardFeed[];
  deliveries: { cw: Delivery[]; pw: Delivery[] };
  engineNote: Note;
  /** The value of 1 USD in the chosen currency; null without an exchange rate. */
  usdRate: number | null;
}

export function indexPhases(phases: readonly MetricsPhase[]): Map<number, MetricsPhase[]> {
  const byRun = new Map<number, MetricsPhase[]>();
  for (const phase of phases) {
    const list = byRun.get(phase.runRowId);
    if (list) list.push(phase);
    else byRun.set(phase.runRowId, [phase]);
  }
  return byRun;
}

export function buildContext(input: PainelInput): BuildContext {
  const { window, previousWindow } = periodWindows(input.filters.period, input.now);
  const byRun = indexPhases(input.dataset.phases);
  const trelloReason = feedStatus(input.boards, input.trelloConnected);
  const feeds = trelloReason === null ? input.boards : [];
  const currency = input.filters.currency;
  return {
    input,
    currency,
    window,
    previousWindow,
    buckets: sparklineBuckets(window),
    runs: {
      cw: input.dataset.runs.filter((run) => inside(window, run.startedAt)),
      pw: input.dataset.runs.filter((run) => inside(previousWindow, run.startedAt)),
    },
    sessions: {
      cw: input.dataset.sessions.filter((session) => inside(window, session.startedAt)),
      pw: input.dataset.sessions.filter((session) => inside(previousWindow, session.startedAt)),
    },
    phasesOf: (run) => byRun.get(run.id) ?? [],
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
