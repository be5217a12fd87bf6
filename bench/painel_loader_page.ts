// The page side of the dashboard loader benchmark, added to the interface's page on the test host:
// the loader's two reads of a period timed from the call to the parsed data (split at the last
// byte received, with the page's JSON parsing summed apart), the dashboard's view built on the
// last data read, and the longest frame and task of the page while a load runs.
import { readPainelDatasets } from "../ui/src/dashboard/dataset";
import { buildPainelView } from "../ui/src/dashboard/build_view";
import { readPainelPrefs } from "../ui/src/dashboard/prefs";
import type { MetricsDataset, PainelFilters, Period } from "../ui/src/dashboard/types";

export interface ReadFigures {
  /** From the call to both datasets parsed. */
  totalMs: number;
  /** From the call to the first byte of the last answer: the backend's work before it sends. */
  firstByteMs: number;
  /** From the call to the last byte of the answers received. */
  transferMs: number;
  /** Time spent in JSON parsing on the page during the reads. */
  parseMs: number;
  /** The answers' size in bytes. */
  bytes: number;
  /** How many `metrics_dataset` calls the load made. */
  calls: number;
  rows: { runs: number; sessions: number; phases: number };
}

export interface FrameFigures extends ReadFigures {
  longestFrameMs: number;
  longestTaskMs: number;
}

declare global {
  interface Window {
    painelLoaderBench: {
      read(period: Period): Promise<ReadFigures>;
      buildMs(): number;
      readWatchingFrames(period: Period): Promise<FrameFigures>;
    };
  }
}

const DATASET_CALL = "/ipc/metrics_dataset";

let parsingMs = 0;
const plainParse = JSON.parse;
JSON.parse = function timedParse(this: unknown, ...args: Parameters<typeof JSON.parse>) {
  const start = performance.now();
  try {
    return plainParse.apply(this, args);
  } finally {
    parsingMs += performance.now() - start;
  }
} as typeof JSON.parse;

let last: { dataset: MetricsDataset; globalMonth: MetricsDataset; filters: PainelFilters; now: Date } | null = null;

const filtersOf = (period: Period): PainelFilters => ({ period, project: null, boardId: "all", currency: "USD" });

const nextFrame = () => new Promise<number>((done) => requestAnimationFrame(done));

async function read(period: Period): Promise<ReadFigures> {
  last = null;
  performance.clearResourceTimings();
  const filters = filtersOf(period);
  const now = new Date();
  parsingMs = 0;
  const start = performance.now();
  const [dataset, globalMonth] = await readPainelDatasets(filters, now);
  const totalMs = performance.now() - start;
  const parseMs = parsingMs;
  const answers = performance
    .getEntriesByType("resource")
    .filter((entry): entry is PerformanceResourceTiming => entry.name.includes(DATASET_CALL) && entry.startTime >= start);
  if (answers.length === 0) throw new Error("nenhuma leitura de metrics_dataset vista");
  last = { dataset, globalMonth, filters, now };
  return {
    totalMs,
    firstByteMs: Math.max(...answers.map((entry) => entry.responseStart)) - start,
    transferMs: Math.max(...answers.map((entry) => entry.responseEnd)) - start,
    parseMs,
    bytes: answers.reduce((sum, entry) => sum + entry.decodedBodySize, 0),
    calls: answers.length,
    rows: {
      runs: dataset.runs.length + globalMonth.runs.length,
      sessions: dataset.sessions.length + globalMonth.sessions.length,
      phases: dataset.phases.length + globalMonth.phases.length,
    },
  };
}

window.painelLoaderBench = {
  read,

  /** The view of the last data read, with a monthly budget and an exchange rate set, without Trello. */
  buildMs() {
    if (!last) throw new Error("nenhuma leitura feita antes de montar a vista");
    const prefs = readPainelPrefs({ budget: { amount: 500, currency: "USD" }, fxRate: { usdToBrl: 5.2 }, slos: null, publishFailureDays: null });
    const input = { ...last, boards: [], trelloConnected: false, prefs };
    const start = performance.now();
    buildPainelView(input);
    return performance.now() - start;
  },

  async readWatchingFrames(period) {
    let longestTaskMs = 0;
    const tasks = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) longestTaskMs = Math.max(longestTaskMs, entry.duration);
    });
    tasks.observe({ type: "longtask" });
    let watching = true;
    let longestFrameMs = 0;
    let previous = await nextFrame();
    const watch = (time: number) => {
      longestFrameMs = Math.max(longestFrameMs, time - previous);
      previous = time;
      if (watching) requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
    const figures = await read(period);
    // The frame that follows the parsed data closes the load's last frame.
    await nextFrame();
    watching = false;
    tasks.disconnect();
    return { ...figures, longestFrameMs, longestTaskMs };
  },
};
