// The run log view in Chromium: `RunLogView` following the end while its log grows by 1 000
// lines per animation frame to 100 000 (one in ten wraps), against the same batches appended as
// text nodes to a `pre` in the same page and run. Prints the summed frame work (each frame's
// update and the layout it forces), the longest frame and the rows in the DOM; targets: at most
// 0.25x the plain appends, no frame over 50 ms, at most 200 rows. Bundled and run by
// scripts/run-bench; the page is run_log_view_page.tsx.
import { join } from "node:path";
import { reportRatio, withBenchPage } from "./bench_page";
import { printFigure } from "./bench_figure";

const root = process.env.KORVANE_ROOT ?? process.cwd();
const PAGE_SCRIPT = process.env.KORVANE_BENCH_PAGE_SCRIPT!;
const LINES = 100_000;
const BATCH = 1_000;

function line(index: number): string {
  const text = `[12:${String(Math.floor(index / 60) % 60).padStart(2, "0")}:${String(index % 60).padStart(2, "0")}] [fase ${1 + (index % 3)}] Edit src/modulo_${index % 97}/arquivo.ts`;
  return index % 10 === 0 ? `${text} — ${"uma linha longa que quebra na largura do painel ".repeat(4)}${index}` : `${text} ${index}`;
}

const texts = Array.from({ length: LINES }, (_, index) => line(index));
const batchesOf = <T,>(items: T[]) => Array.from({ length: LINES / BATCH }, (_, index) => items.slice(index * BATCH, (index + 1) * BATCH));
let ok = true;

await withBenchPage(PAGE_SCRIPT, [join(root, "ui/src/styles/runs.css")], async (page) => {
  const events = texts.map((text, index) => ({ type: "run.log", project: "/p", line: text, phase: 1 + (index % 3) }));
  const app = await page.evaluate((batches) => window.appGrow(batches), batchesOf(events));
  const bare = await page.evaluate((batches) => window.bareGrow(batches), batchesOf(texts));
  console.log(`RunLogView: trabalho somado ${app.workMs.toFixed(1)} ms, quadro mais longo ${app.longestMs.toFixed(1)} ms, linhas no DOM ${app.rows}`);
  console.log(`pre simples: trabalho somado ${bare.workMs.toFixed(1)} ms, quadro mais longo ${bare.longestMs.toFixed(1)} ms`);
  ok = reportRatio("log da execução: RunLogView / pre simples", app.workMs / bare.workMs, 0.25) && ok;
  const frameOk = app.longestMs <= 50;
  console.log(`log da execução: quadro mais longo ${app.longestMs.toFixed(1)} ms (meta <= 50 ms) ${frameOk ? "ok" : "FORA DA META"}`);
  printFigure("log da execução: quadro mais longo", app.longestMs, "ms", "<= 50");
  const rowsOk = app.rows <= 200;
  console.log(`log da execução: ${app.rows} linhas no DOM (meta <= 200) ${rowsOk ? "ok" : "FORA DA META"}`);
  printFigure("log da execução: linhas no DOM", app.rows, "rows", "<= 200");
  ok = frameOk && rowsOk && ok;
});
if (!ok) process.exitCode = 1;
