// A small dashboard input for tests: two runs and a session this period, one run in the previous
// period, and one board whose cards were delivered, with a time "now" in local time.
import { DEFAULT_SLOS } from "../dashboard/prefs";
import type { BoardFeed, MetricsDataset, MetricsPhase, MetricsRun, MetricsSession, PainelInput } from "../dashboard/types";

export const at = (y: number, m: number, d: number, h = 0, min = 0, s = 0) => Math.floor(new Date(y, m - 1, d, h, min, s).getTime() / 1000);

export function run(fields: Partial<MetricsRun> & { id: number; startedAt: number }): MetricsRun {
  return {
    project: "/p/app",
    runId: `run-${fields.id}`,
    engine: "claude",
    model: null,
    cardId: null,
    endedAt: fields.startedAt + 600,
    status: "finished",
    tokensIn: 1000,
    tokensOut: 500,
    tokensCacheRead: 0,
    tokensCacheCreate: 0,
    costUsd: 1,
    ...fields,
  };
}

export function session(fields: Partial<MetricsSession> & { id: number; startedAt: number }): MetricsSession {
  return {
    project: "/p/app",
    command: "chat",
    engine: "claude",
    model: null,
    cardId: null,
    endedAt: fields.startedAt + 60,
    tokens: {},
    costUsd: null,
    ...fields,
  };
}

export function phase(fields: Partial<MetricsPhase> & { runRowId: number; num: number }): MetricsPhase {
  return { title: "Código", status: "done", attempt: 1, model: null, effort: null, ...fields };
}

export const emptyDataset = (): MetricsDataset => ({ runs: [], sessions: [], phases: [], projects: [] });

/** Wednesday 18 March 2026, 15:00 local time. */
export const NOW = new Date(2026, 2, 18, 15, 0, 0);

export function sampleFeed(): BoardFeed {
  return {
    boardId: "b1",
    doneListId: "done",
    inProgressListId: "doing",
    flow: { rules: [{ moment: "started", listId: "doing" }] },
    moves: {
      moves: [
        { cardId: "c1", cardName: "Login (v2)", fromListId: null, toListId: "doing", date: at(2026, 3, 16, 9), memberName: null },
        { cardId: "c1", cardName: "Login (v2)", fromListId: "doing", toListId: "review", date: at(2026, 3, 16, 15), memberName: null },
        { cardId: "c1", cardName: "Login (v2)", fromListId: "review", toListId: "done", date: at(2026, 3, 17, 9), memberName: "Ana" },
        { cardId: "c2", cardName: "Relatório", fromListId: null, toListId: "doing", date: at(2026, 3, 14, 9), memberName: null },
        { cardId: "c2", cardName: "Relatório", fromListId: "doing", toListId: "done", date: at(2026, 3, 15, 9), memberName: null },
      ],
      cards: [
        { cardId: "c1", name: "Login (v2)", labels: [{ id: "l1", name: "Front", color: "green" }] },
        { cardId: "c2", name: "Relatório", labels: [] },
      ],
      lists: [
        { id: "doing", name: "Em andamento" },
        { id: "review", name: "Revisão" },
        { id: "done", name: "Entregue" },
      ],
    },
  };
}

export function sampleInput(overrides: Partial<PainelInput> = {}): PainelInput {
  const dataset: MetricsDataset = {
    runs: [
      run({ id: 1, startedAt: at(2026, 3, 16, 10), costUsd: 2.5, cardId: "c1", model: "opus" }),
      run({ id: 2, startedAt: at(2026, 3, 17, 11), costUsd: 1.5, status: "failed", engine: "codex" }),
      run({ id: 3, startedAt: at(2026, 3, 5, 11), costUsd: 4 }),
    ],
    sessions: [session({ id: 1, startedAt: at(2026, 3, 17, 12), command: "planning", costUsd: 0.5, tokens: { input_tokens: 10, output_tokens: 5 } })],
    phases: [
      phase({ runRowId: 1, num: 1, title: "Plano" }),
      phase({ runRowId: 1, num: 2, title: "Testes", attempt: 2 }),
      phase({ runRowId: 2, num: 1, status: "failed" }),
      phase({ runRowId: 3, num: 1 }),
    ],
    projects: ["/p/app"],
  };
  return {
    dataset,
    globalMonth: dataset,
    boards: [],
    trelloConnected: false,
    prefs: { budget: { amount: 100, currency: "USD" }, fxRate: null, slos: DEFAULT_SLOS, publishFailureDays: 7 },
    filters: { period: "7d", project: null, boardId: "all", currency: "USD" },
    now: NOW,
    ...overrides,
  };
}
