// The whole road of the core's lines into the desktop window: the desktop program built for
// automation (the program itself, with a WebDriver port) under Xvfb, showing the real page on a
// project, while the stand-in core floods 200,000 `run.log` lines of 300 bytes for that project.
// Figures, over three runs (medians), each flood beside a no-op reader of the same core's pipe
// (it only counts line feeds):
//   - the time until every line reached the page's event handler, as a ratio to the no-op
//     reader's time (target at most 3x);
//   - the page's longest main-thread task during the flood (a timer that asks for the thread
//     every turn; target at most 100 ms);
//   - the peak resident memory of the desktop program and of its web process above their figures
//     before the flood (targets at most 64 MiB and 256 MiB).
// Then single lines of 1 MiB and 16 MiB into the open technical log and into a chat
// (page_flood_long_lines.ts), with the page's longest task and the web process's peak memory.
// `make bench` runs it under Xvfb. Alone, once build-bench/ is built (`make bench` builds it),
// both parts, or only one when named (`flood` or `long-lines`):
//   ui/node_modules/.bin/rolldown -c bench/page_flood.rolldown.mjs &&
//   KORVANE_BENCH_BUILD=$PWD/build-bench xvfb-run -a -s "-screen 0 1400x900x24 -noreset" \
//     node ui/node_modules/.cache/korvane-bench/page-flood.cjs [flood|long-lines]
import { spawn } from "node:child_process";
import { mkdtempSync, realpathSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { printFigure } from "./bench_figure";
import { median } from "./bench_median";
import { longLines, printLongLineFigures } from "./page_flood_long_lines";
import { desktopProcesses, installFloodProbe, readFloodProbe, residentMiB, startFlood, watchPeaks } from "../ui/e2e/support/core_flood";
import { startWebKit } from "../ui/e2e/support/driver/webdriver_driver";
import { gitRepo } from "../ui/e2e/support/git_repo";
import { until } from "../ui/e2e/support/wait";

const BUILD = process.env.KORVANE_BENCH_BUILD ?? join(process.cwd(), "build-bench");
const PROGRAM = realpathSync(join(BUILD, "korvane-automation"));
const CORE = join(BUILD, "korvane-core");
const LINES = 200_000;
const BYTES = 300;
const RUNS = 3;
const SETTLE_MS = 3_000;
const FLOOD_LIMIT_MS = 300_000;

/** Seconds for the stand-in core to write the flood into a pipe that is only counted. */
async function noopReaderSeconds(): Promise<number> {
  const core = spawn(CORE, [], { stdio: ["pipe", "pipe", "ignore"], detached: true });
  const started = performance.now();
  let lines = 0;
  const done = new Promise<void>((resolve, reject) => {
    core.stdout!.on("data", (chunk: Buffer) => {
      for (let at = chunk.indexOf(10); at >= 0; at = chunk.indexOf(10, at + 1)) lines += 1;
      if (lines >= LINES) resolve();
    });
    core.once("exit", () => reject(new Error("o core terminou antes da enxurrada")));
  });
  core.stdin!.write(`${JSON.stringify({ type: "sim.flood", count: LINES, bytes: BYTES, project: "/bench/project" })}\n`);
  await done;
  const seconds = (performance.now() - started) / 1000;
  process.kill(-core.pid!, "SIGKILL");
  return seconds;
}

interface FloodRun {
  seconds: number;
  longestTaskMs: number;
  desktopMiB: number;
  webMiB: number;
}

async function pageFlood(): Promise<FloodRun> {
  const projects = mkdtempSync(join(tmpdir(), "korvane-bench-flood-"));
  const folder = realpathSync(gitRepo(projects));
  const window = await startWebKit({ program: PROGRAM, args: [folder] }, (name) => join(projects, name));
  try {
    const { ui } = window;
    const processes = await until("os processos do programa", () => desktopProcesses(PROGRAM, folder));
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const idle = { desktop: residentMiB(processes.desktop), web: residentMiB(processes.web) };
    await ui.evaluate(installFloodProbe, folder);
    await ui.evaluate(readFloodProbe, true);
    const peaks = watchPeaks(processes);
    const started = performance.now();
    await startFlood(ui, folder, LINES, BYTES);
    const seen = await until(
      "todas as linhas na página",
      async () => {
        const probe = await ui.evaluate(readFloodProbe, false);
        return probe.lines >= LINES ? probe : undefined;
      },
      FLOOD_LIMIT_MS,
    );
    const seconds = (performance.now() - started) / 1000;
    const peak = peaks.stop();
    return { seconds, longestTaskMs: seen.longestTaskMs, desktopMiB: peak.desktop - idle.desktop, webMiB: peak.web - idle.web };
  } finally {
    await window.stop();
    rmSync(projects, { recursive: true, force: true });
  }
}

async function flood(): Promise<void> {
  const noop: number[] = [];
  const runs: FloodRun[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    noop.push(await noopReaderSeconds());
    runs.push(await pageFlood());
    const last = runs[runs.length - 1];
    console.log(
      `run ${run + 1}: no-op reader ${noop[run].toFixed(3)} s; page ${last.seconds.toFixed(3)} s, longest task ` +
        `${last.longestTaskMs.toFixed(0)} ms, desktop +${last.desktopMiB.toFixed(1)} MiB, web +${last.webMiB.toFixed(1)} MiB`,
    );
  }
  const pageSeconds = median(runs.map((run) => run.seconds));
  const noopSeconds = median(noop);
  console.log(`page_flood: ${LINES} lines of ${BYTES} bytes, medians of ${RUNS} runs`);
  console.log(`  no-op reader of the pipe: ${noopSeconds.toFixed(3)} s (${(LINES / noopSeconds).toFixed(0)} lines/s)`);
  console.log(`  reaching the page's handler: ${pageSeconds.toFixed(3)} s (${(LINES / pageSeconds).toFixed(0)} lines/s)`);
  printFigure("page_flood.ratio_to_noop_reader", pageSeconds / noopSeconds, "x", "<= 3");
  printFigure("page_flood.longest_task", median(runs.map((run) => run.longestTaskMs)), "ms", "<= 100");
  printFigure("page_flood.desktop_rss_above_idle", median(runs.map((run) => run.desktopMiB)), "MiB", "<= 64");
  printFigure("page_flood.web_rss_above_idle", median(runs.map((run) => run.webMiB)), "MiB", "<= 256");
}

async function main(): Promise<void> {
  if (!process.env.DISPLAY) throw new Error("precisa de um display (make bench o roda sob Xvfb)");
  const only = process.argv[2];
  if (only !== undefined && only !== "flood" && only !== "long-lines") throw new Error(`parte desconhecida: ${only}`);
  if (only !== "long-lines") await flood();
  if (only !== "flood") {
    console.log("page_flood: single long lines into the technical log and a chat");
    printLongLineFigures(await longLines(PROGRAM));
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(`page_flood: ${String(error)}`);
    process.exit(1);
  },
);
