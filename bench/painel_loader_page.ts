// The page side of the dashboard loader benchmark, added to the interface's page on the test host:
// the loader's two reads of a period timed from the call to the datasets parsed in the
// interface's own view worker, which reads the answers itself (the driver splits the time at the
// first and last byte from the browser's record of the calls), the dashboard's view built there
// on the last data read, and the longest frame and task of the page while a load runs.
import { readPainelDatasets } from "../ui/src/dashboard/dataset";
import { readPainelPrefs } from "../ui/src/dashboard/prefs";
import type { PainelFilters, Period } from "../ui/src/dashboard/types";
import type { ViewRequest } from "../ui/src/dashboard/view_builder";
import { PageHost, viewHostOf, type ViewHost } from "../ui/src/dashboard/view_host";

export interface LoadTiming {
  /** When the call was made, in milliseconds since the epoch. */
  startedAt: number;
  /** From the call to both datasets parsed in the worker. */
  totalMs: number;
}

export interface FrameTiming extends LoadTiming {
  longestFrameMs: number;
  longestTaskMs: number;
}

declare global {
  interface Window {
    painelLoaderBench: {
      read(period: Period): Promise<LoadTiming>;
      buildMs(): Promise<number>;
      readWatchingFrames(period: Period): Promise<FrameTiming>;
    };
  }
}

const WORKER_SCRIPT = /\/assets\/view\.worker-[\w-]+\.js/;

/**
 * The address of the view worker of the interface's build: looked for in the scripts the page
 * loaded and in the chunks they name (the dashboard's own chunk loads only when it opens).
 */
async function workerAddress(): Promise<string> {
  const queue = performance
    .getEntriesByType("resource")
    .map((entry) => new URL(entry.name).pathname)
    .filter((path) => path.endsWith(".js"));
  const seen = new Set(queue);
  while (queue.length > 0) {
    const text = await (await fetch(queue.shift()!)).text();
    const found = WORKER_SCRIPT.exec(text);
    if (found) return found[0];
    for (const [name] of text.matchAll(/assets\/[\w.-]+\.js/g)) {
      const path = `/${name}`;
      if (!seen.has(path)) {
        seen.add(path);
        queue.push(path);
      }
    }
  }
  throw new Error("o worker do Painel não está nos scripts da página");
}

const hostOf = viewHostOf(() => new Worker(workerAddressFound!, { type: "module" }));
let workerAddressFound: string | null = null;

async function workerHost(): Promise<ViewHost> {
  workerAddressFound ??= await workerAddress();
  const host = await hostOf();
  if (host instanceof PageHost) throw new Error("o worker do Painel não iniciou: a vista seria montada na página");
  return host;
}

let loads = 0;
let last: { load: number; filters: PainelFilters; now: Date } | null = null;

const filtersOf = (period: Period): PainelFilters => ({ period, project: null, boardId: "all", currency: "USD" });

const nextFrame = () => new Promise<number>((done) => requestAnimationFrame(done));

async function read(period: Period): Promise<LoadTiming> {
  const host = await workerHost();
  last = null;
  const filters = filtersOf(period);
  const now = new Date();
  const load = ++loads;
  const start = performance.now();
  await host.load(load, await readPainelDatasets(filters, now), () => true);
  const totalMs = performance.now() - start;
  last = { load, filters, now };
  return { startedAt: performance.timeOrigin + start, totalMs };
}

window.painelLoaderBench = {
  read,

  /** The view of the last data read, built in the worker and back on the page, with a monthly budget and an exchange rate set, without Trello. */
  async buildMs() {
    if (!last) throw new Error("nenhuma leitura feita antes de montar a vista");
    const host = await workerHost();
    const prefs = readPainelPrefs({ budget: { amount: 500, currency: "USD" }, fxRate: { usdToBrl: 5.2 }, slos: null, publishFailureDays: null });
    const request: ViewRequest = { filters: last.filters, now: last.now, boards: [], trelloConnected: false, prefs };
    const start = performance.now();
    await host.build(last.load, request);
    return performance.now() - start;
  },

  async readWatchingFrames(period) {
    await workerHost();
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
