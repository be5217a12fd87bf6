// The dashboard's view and PDF report over a heavy user's 90 days (10 000 runs, 100 000 phases,
// 20 000 sessions in 20 projects, and a board of 3 000 delivered cards), timed in Node against the
// interface's target for the view (200 ms). Bundled and run by scripts/run-bench.
// The catalogue, the store's initial state and the core dispatcher's steps, as the window installs them.
import "../ui/src/workbench/ground_setup";
import { performance } from "node:perf_hooks";
import { printFigure } from "./bench_figure";
import { median } from "./bench_median";
import { buildPainelView } from "../ui/src/dashboard/build_view";
import { buildPainelReport } from "../ui/src/dashboard/pdf/painel_report";
import { DEFAULT_SLOS } from "../ui/src/dashboard/prefs";
import type { BoardFeed, BoardMove, MetricsDataset, PainelInput } from "../ui/src/dashboard/types";

const RUNS = 10_000;
const PHASES_PER_RUN = 10;
const SESSIONS = 20_000;
const PROJECTS = 20;
const CARDS = 3_000;
const DAYS = 90;
const VIEW_TARGET_MS = 200;
const ROUNDS = 9;

const now = new Date();
const end = Math.floor(now.getTime() / 1000);
const start = end - DAYS * 86400;
const titles = ["Plano da spec", "Testes de unidade", "Integração IPC", "Tela de login", "Revisão", ""];
const engines = ["claude", "codex", "agent"];

function dataset(): MetricsDataset {
  const step = (DAYS * 86400) / RUNS;
  const runs = Array.from({ length: RUNS }, (_, i) => ({
    id: i + 1,
    project: `/home/dev/projeto_${i % PROJECTS}`,
    runId: `run-${i}`,
    engine: engines[i % 3],
    model: i % 4 === 0 ? null : `modelo-${i % 5}`,
    cardId: `card${i % CARDS}`,
    startedAt: Math.floor(start + i * step),
    endedAt: Math.floor(start + i * step + 900),
    status: i % 7 === 0 ? "failed" : "finished",
    tokensIn: 12_000,
    tokensOut: 3_000,
    tokensCacheRead: 40_000,
    tokensCacheCreate: 1_000,
    costUsd: 0.37 + (i % 11) * 0.05,
  }));
  const phases = runs.flatMap((run, r) =>
    Array.from({ length: PHASES_PER_RUN }, (_, n) => ({
      runRowId: run.id,
      num: n + 1,
      title: titles[(r + n) % titles.length],
      status: (r + n) % 9 === 0 ? "failed" : "done",
      attempt: (r + n) % 13 === 0 ? 2 : 1,
      model: null,
      effort: null,
    })),
  );
  const sessionStep = (DAYS * 86400) / SESSIONS;
  const sessions = Array.from({ length: SESSIONS }, (_, i) => ({
    id: i + 1,
    project: `/home/dev/projeto_${i % PROJECTS}`,
    command: i % 5 === 0 ? "planning" : "chat",
    engine: engines[i % 3],
    model: null,
    cardId: i % 3 === 0 ? `card${i % CARDS}` : null,
    startedAt: Math.floor(start + i * sessionStep),
    endedAt: Math.floor(start + i * sessionStep + 120),
    tokens: { input_tokens: 2_000, output_tokens: 500 },
    costUsd: i % 4 === 0 ? null : 0.08,
  }));
  return { runs, sessions, phases, projects: Array.from({ length: PROJECTS }, (_, i) => `/home/dev/projeto_${i}`) };
}

function feed(): BoardFeed {
  const moves: BoardMove[] = [];
  for (let c = 0; c < CARDS; c++) {
    const t = start + Math.floor((c * DAYS * 86400) / CARDS);
    const cardId = `card${c}`;
    moves.push({ cardId, cardName: `Card ${c}`, fromListId: null, toListId: "doing", date: t, memberName: null });
    moves.push({ cardId, cardName: `Card ${c}`, fromListId: "doing", toListId: "review", date: t + 7200, memberName: null });
    moves.push({ cardId, cardName: `Card ${c}`, fromListId: "review", toListId: "done", date: t + 20000, memberName: "Ana" });
  }
  return {
    boardId: "b1",
    doneListId: "done",
    inProgressListId: "doing",
    flow: { rules: [{ moment: "started", listId: "doing" }] },
    moves: { moves, cards: Array.from({ length: CARDS }, (_, c) => ({ cardId: `card${c}`, name: `Card ${c}`, labels: [] })), lists: [] },
  };
}

function time(run: () => unknown): number {
  const samples: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const t0 = performance.now();
    run();
    samples.push(performance.now() - t0);
  }
  return median(samples);
}

const data = dataset();
const input: PainelInput = {
  dataset: data,
  globalMonth: data,
  boards: [feed()],
  trelloConnected: true,
  prefs: { budget: { amount: 500, currency: "USD" }, fxRate: 5.2, slos: DEFAULT_SLOS, publishFailureDays: 7 },
  filters: { period: "90d", project: null, boardId: "all", currency: "BRL" },
  now,
};
console.log(`dados: ${data.runs.length} execuções, ${data.phases.length} fases, ${data.sessions.length} sessões, ${CARDS} cards entregues`);
// Each round gets its own copy of the phase list, so the phase index is built every time as on
// a fresh load; a currency change reuses it and costs less.
const viewMs = time(() => buildPainelView({ ...input, dataset: { ...data, phases: [...data.phases] } }));
const ok = viewMs <= VIEW_TARGET_MS;
console.log(`buildPainelView "90d" (dados novos)            ${viewMs.toFixed(2).padStart(8)} ms   alvo ${VIEW_TARGET_MS} ms   ${(viewMs / VIEW_TARGET_MS).toFixed(2)}x ${ok ? "ok" : "ACIMA"}`);
printFigure('painel_view: buildPainelView "90d"', viewMs, "ms", `<= ${VIEW_TARGET_MS}`);
const rebuildMs = time(() => buildPainelView(input));
console.log(`buildPainelView "90d" (troca de moeda)         ${rebuildMs.toFixed(2).padStart(8)} ms`);
const view = buildPainelView(input);
const reportMs = time(() => buildPainelReport(view, input.filters, { boards: [{ id: "b1", name: "Produto" }], generatedAt: now.getTime() }));
console.log(`buildPainelReport                             ${reportMs.toFixed(2).padStart(8)} ms`);
process.exit(ok ? 0 : 1);
