// The dashboard loader in Chromium against the test host, on two seeded stores: a heavy user's
// 90 days (10 000 runs, 100 000 phases, 20 000 sessions over 20 projects with worktrees) and ten
// times that, both written by `bench_metrics_dataset --seed`. For "7d" and "90d": the loader's
// reads from the call to the datasets parsed in the interface's view worker, with the first and
// last byte received printed apart (median of 3, at most 1 s on the heavy store; on the larger
// one the time grows no faster than the answers' size); the dashboard's view built in the worker
// on the heavy "90d" data and handed to the page (median of 3, at most 200 ms); the longest frame
// of the page while the larger store's "90d" loads (at most 100 ms).
// Bundled and run by scripts/run-bench; the page side is painel_loader_page.ts.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page, Request } from "playwright-core";
import { STEP_LIMIT_MS, withHostBrowser } from "./bench_page";
import { figureName, printFigure, unitOf } from "./bench_figure";
import { median } from "./bench_median";
import type { LoadTiming } from "./painel_loader_page";
import { REPO_ROOT, startTestHost } from "../ui/e2e/support/testhost";

const PAGE_SCRIPT = process.env.KORVANE_BENCH_PAGE_SCRIPT!;
const SEEDER = process.env.KORVANE_BENCH_SEEDER ?? join(REPO_ROOT, "build-bench/bench_metrics_dataset");
const ROUNDS = 3;
const PERIODS = ["7d", "90d"] as const;
type Period = (typeof PERIODS)[number];

let failed = false;
const report = (name: string, value: number, target: string, ok: boolean) => {
  failed ||= !ok;
  console.log(`${name}: ${value.toFixed(2)} (meta ${target}) ${ok ? "ok" : "FORA DA META"}`);
  printFigure(`painel_loader ${name}`, value, unitOf(name), target);
};

/** The sample of median total time, with the rest of its figures. */
const medianRead = <T extends ReadFigures>(samples: T[]): T => [...samples].sort((a, b) => a.totalMs - b.totalMs)[samples.length >> 1];
interface ReadFigures {
  /** From the call to both datasets parsed in the worker. */
  totalMs: number;
  /** From the call to the first byte of the last answer: the backend's work before it sends. */
  firstByteMs: number;
  /** From the call to the last byte of the answers received. */
  transferMs: number;
  /** The answers' size in bytes. */
  bytes: number;
  /** How many `metrics_dataset` calls the load made. */
  calls: number;
}

interface FrameFigures extends ReadFigures {
  longestFrameMs: number;
  longestTaskMs: number;
}

const DATASET_CALL = "/ipc/metrics_dataset";
/** How long the browser's record of a finished call may trail the page's answer. */
const RECORD_LIMIT_MS = 10_000;

/**
 * Runs a load in the page and times its `metrics_dataset` calls from the browser's record of
 * them, which holds the calls of the page's workers too.
 */
async function timedLoad<T extends LoadTiming>(page: Page, load: () => Promise<T>): Promise<T & ReadFigures> {
  const started: Request[] = [];
  const onRequest = (request: Request) => void (new URL(request.url()).pathname === DATASET_CALL && started.push(request));
  page.on("request", onRequest);
  try {
    const timing = await load();
    if (started.length === 0) throw new Error("nenhuma leitura de metrics_dataset vista");
    let limit: ReturnType<typeof setTimeout> | undefined;
    const recorded = Promise.all(started.map(async (request) => (await request.response())?.finished()));
    const late = new Promise<never>((_, fail) => {
      limit = setTimeout(() => fail(new Error("o navegador não registrou o fim das leituras de metrics_dataset")), RECORD_LIMIT_MS);
    });
    await Promise.race([recorded, late]).finally(() => clearTimeout(limit));
    const records = await Promise.all(started.map(async (request) => ({ timing: request.timing(), sizes: await request.sizes() })));
    const at = (record: (typeof records)[number], offset: number) => record.timing.startTime + offset - timing.startedAt;
    return {
      ...timing,
      firstByteMs: Math.max(...records.map((record) => at(record, record.timing.responseStart))),
      transferMs: Math.max(...records.map((record) => at(record, record.timing.responseEnd))),
      bytes: records.reduce((sum, record) => sum + record.sizes.responseBodySize, 0),
      calls: records.length,
    };
  } finally {
    page.off("request", onRequest);
  }
}

const mb = (bytes: number) => (bytes / 1e6).toFixed(1);

function describe(label: string, period: Period, figures: ReadFigures): void {
  console.log(
    `  ${label} "${period}": ${figures.totalMs.toFixed(0)} ms da chamada aos dados lidos no worker (primeiro byte ${figures.firstByteMs.toFixed(0)} ms, ` +
      `último byte ${figures.transferMs.toFixed(0)} ms, do último byte aos dados ${(figures.totalMs - figures.transferMs).toFixed(0)} ms); ` +
      `${figures.calls} chamada(s), ${mb(figures.bytes)} MB`,
  );
}

interface Seeded {
  reads: Record<Period, ReadFigures>;
  buildMs: number | null;
  frames: FrameFigures | null;
}

/** Writes a store of `runs` runs, serves it from a test host and measures the loader in a page of it. */
async function measureSeed(label: string, runs: number, larger: boolean): Promise<Seeded> {
  const data = mkdtempSync(join(tmpdir(), "korvane-bench-painel-"));
  try {
    const seedStart = performance.now();
    execFileSync(SEEDER, ["--seed", data, String(runs)], { stdio: ["ignore", "inherit", "inherit"] });
    console.log(`${label}: ${runs} execuções semeadas em ${((performance.now() - seedStart) / 1000).toFixed(1)} s`);
    const host = await startTestHost(undefined, { env: { KORVANE_DATA_DIR: data } });
    try {
      return await withHostBrowser(async (context) => {
        const page = await context.newPage();
        page.setDefaultTimeout(STEP_LIMIT_MS);
        const errors: string[] = [];
        page.on("pageerror", (error) => errors.push(error.message));
        page.on("requestfailed", (request) => errors.push(`${new URL(request.url()).pathname}: ${request.failure()?.errorText ?? "falhou"}`));
        await page.goto(host.pageUrl());
        await page.getByTestId("main-app").waitFor();
        await page.addScriptTag({ content: readFileSync(PAGE_SCRIPT, "utf8") });
        try {
          const figures = await measurePage(page, label, larger);
          if (errors.length > 0) throw new Error(`erros na página: ${errors.join("; ")}`);
          return figures;
        } catch (error) {
          // The page's own account of a failed read (the network error) goes with the failure.
          if (errors.length > 0 && error instanceof Error) error.message += ` (${errors.join("; ")})`;
          throw error;
        }
      });
    } finally {
      await host.stop();
    }
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
}

async function measurePage(page: Page, label: string, larger: boolean): Promise<Seeded> {
  const samples: Record<Period, ReadFigures[]> = { "7d": [], "90d": [] };
  const builds: number[] = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const period of PERIODS) {
      samples[period].push(await timedLoad(page, () => page.evaluate((value) => window.painelLoaderBench.read(value), period)));
      // Each build gets freshly read data, as a load does, so nothing of an earlier build is reused.
      if (period === "90d" && !larger) builds.push(await page.evaluate(() => window.painelLoaderBench.buildMs()));
    }
  }
  const reads = { "7d": medianRead(samples["7d"]), "90d": medianRead(samples["90d"]) };
  for (const period of PERIODS) describe(label, period, reads[period]);
  const frames = larger ? await timedLoad(page, () => page.evaluate(() => window.painelLoaderBench.readWatchingFrames("90d"))) : null;
  if (frames) describe(`${label}, quadros observados`, "90d", frames);
  return { reads, buildMs: builds.length > 0 ? median(builds) : null, frames };
}

async function main(): Promise<void> {
  const heavy = await measureSeed("pesado", 10_000, false);
  for (const period of PERIODS) {
    const ms = heavy.reads[period].totalMs;
    report(`carregador "${period}", pesado: da chamada aos dados (ms)`, ms, "<= 1000", ms <= 1000);
  }
  report('vista "90d", pesado, montada no worker e entregue à página (ms, mediana de 3)', heavy.buildMs!, "<= 200", heavy.buildMs! <= 200);
  let larger: Seeded;
  try {
    larger = await measureSeed("dez vezes o pesado", 100_000, true);
  } catch (error) {
    failed = true;
    console.log(`dez vezes o pesado: a carga falhou (FORA DA META): ${error instanceof Error ? error.message : String(error)}`);
    console.log(`BENCH ${figureName("painel_loader dez vezes o pesado: a carga")} failed - target - missed`);
    return;
  }
  for (const period of PERIODS) {
    const time = larger.reads[period].totalMs / heavy.reads[period].totalMs;
    const size = larger.reads[period].bytes / heavy.reads[period].bytes;
    console.log(`  "${period}": tempo ${time.toFixed(2)}x, dados ${size.toFixed(2)}x`);
    report(`carregador "${period}", dez vezes o pesado: crescimento do tempo / crescimento dos dados`, time / size, "<= 1", time <= size);
  }
  const frame = larger.frames!;
  console.log(`  maior tarefa longa durante a carga: ${frame.longestTaskMs.toFixed(0)} ms`);
  report('maior quadro enquanto carrega "90d" de dez vezes o pesado (ms)', frame.longestFrameMs, "<= 100", frame.longestFrameMs <= 100);
}

main().then(
  () => process.exit(failed ? 1 : 0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
