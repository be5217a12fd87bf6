// The run model over 100 000 `run.log` events of about 120 bytes for the displayed run, plus the
// one commit of the pending lines a frame would make, against a loop that only parses the same
// payload texts and calls an empty handler, in the same run. Bundled and run by scripts/run-bench.
// The catalogue, the store's initial state and the core dispatcher's steps, as the window installs them.
import "../ui/src/workbench/ground_setup";
import { performance } from "node:perf_hooks";
import { printFigure } from "./bench_figure";
import { dispatchRunEvent, flushRunLog, RUN_LOG_LIMIT } from "../ui/src/runs/run_model";
import { uiStore } from "../ui/src/base/store";

const EVENTS = 100_000;
const TARGET_RATIO = 20;
const PROJECT = "/home/dev/projeto";
const LINE = "Edit src/modulos/pagamentos/servico_de_cobranca.ts ".padEnd(64, "·");

const payloads = Array.from({ length: EVENTS }, (_, index) =>
  JSON.stringify({ type: "run.log", project: PROJECT, line: `${LINE} ${index}`, phase: 1 + (index % 5) }),
);

function timed(handle: (text: string) => void, after: () => void = () => undefined): number {
  const start = performance.now();
  for (const payload of payloads) handle(payload);
  after();
  return performance.now() - start;
}

uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } as never });
dispatchRunEvent({ type: "run.started", project: PROJECT, run: "bench", startedAt: new Date().toISOString() });
const empty = (_event: unknown) => undefined;
timed((text) => empty(JSON.parse(text)));
const noopMs = timed((text) => empty(JSON.parse(text)));
const dispatchMs = timed((text) => dispatchRunEvent(JSON.parse(text)), flushRunLog);
const kept = uiStore.getState().run.log;
const last = (kept[kept.length - 1] as { line?: string } | undefined)?.line ?? "";
const ratio = dispatchMs / noopMs;
console.log(`bytes por evento: ~${payloads[0].length}, linhas guardadas: ${kept.length} (limite ${RUN_LOG_LIMIT}), última: …${last.slice(-6)}`);
console.log(`laço vazio (JSON.parse)     ${noopMs.toFixed(1).padStart(8)} ms`);
console.log(`dispatchRunEvent + commit   ${dispatchMs.toFixed(1).padStart(8)} ms`);
console.log(`razão ${ratio.toFixed(2)}x   alvo ${TARGET_RATIO}x   ${ratio <= TARGET_RATIO ? "ok" : "ACIMA"}`);
printFigure("run_log: dispatchRunEvent / laço vazio", ratio, "x", `<= ${TARGET_RATIO}`);
if (kept.length !== RUN_LOG_LIMIT || !last.endsWith(` ${EVENTS - 1}`)) process.exitCode = 1;
if (ratio > TARGET_RATIO) process.exitCode = 1;
