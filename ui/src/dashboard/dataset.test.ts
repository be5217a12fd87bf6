import { describe, expect, it } from "vitest";
import { FakeShell } from "../test/fake_shell";
import { at, NOW, phase, run, session } from "../test/painel_input";
import { textOf } from "../test/byte_streams";
import { parseDataset, parsePainelDatasets, readDatasetStream, readPainelDatasets, type DatasetAnswer, type DatasetQuery } from "./dataset";
import type { MetricsDataset, PainelFilters } from "./types";
import { lastMonthStart, periodWindows } from "./windows";

// Rows from December to today in two projects and two engines, with the store's ordering.
const days = [at(2025, 12, 20), at(2026, 1, 25), at(2026, 1, 31, 23, 59, 59), at(2026, 2, 1), at(2026, 2, 20), at(2026, 3, 10), at(2026, 3, 18, 9)];
const runs = days.map((startedAt, i) => run({ id: 10 + i, startedAt, project: i % 2 ? "/p/app" : "/p/site", engine: i % 3 ? "claude" : "codex" }));
const sessions = days.map((startedAt, i) => session({ id: 50 + i, startedAt: startedAt + 30, project: i % 2 ? "/p/site" : "/p/app" }));
const phases = runs.flatMap((r) => [phase({ runRowId: r.id, num: 1 }), phase({ runRowId: r.id, num: 2, status: "failed" })]);

/** What the store answers a query: its rows in the period, filtered as set. */
function storeAnswer(query: DatasetQuery): MetricsDataset {
  const kept = (row: { startedAt: number; project: string; engine: string; model: string | null }) =>
    row.startedAt >= query.from && row.startedAt <= query.to && (!query.project || row.project === query.project) && (!query.engine || row.engine === query.engine) && (!query.model || row.model === query.model);
  const keptRuns = runs.filter(kept);
  return { runs: keptRuns, sessions: sessions.filter(kept), phases: phases.filter((p) => keptRuns.some((r) => r.id === p.runRowId)), projects: ["/p/app", "/p/site"] };
}

describe("readPainelDatasets", () => {
  it.each([
    { period: "90d", project: null, reads: 1 },
    { period: "30d", project: null, reads: 1 },
    { period: "7d", project: null, reads: 2 },
    { period: "90d", project: "/p/app", reads: 2 },
    { period: "90d", project: null, engine: "codex", reads: 2 },
  ] as const)("answers what two separate reads answer ($period, $project, engine $engine): $reads read(s)", async ({ reads, ...chosen }) => {
    const filters: PainelFilters = { boardId: "all", currency: "USD", ...chosen };
    const shell = new FakeShell().respond("metrics_dataset", (args) => storeAnswer(args.query as DatasetQuery)).install();
    const { window, previousWindow } = periodWindows(filters.period, NOW);
    const period = parseDataset(await textOf(await readDatasetStream({ project: filters.project, from: previousWindow.from, to: window.to, ...(filters.engine ? { engine: filters.engine } : {}) })));
    const month = parseDataset(await textOf(await readDatasetStream({ project: null, from: lastMonthStart(NOW), to: window.to })));
    const before = shell.callsOf("metrics_dataset").length;

    const answers = await readPainelDatasets(filters, NOW);
    const streamOf = (answer: DatasetAnswer) => ("stream" in answer ? answer.stream : Promise.reject(new Error("this host reads on the page")));
    const texts = [await textOf(await streamOf(answers.period)), answers.month && (await textOf(await streamOf(answers.month)))] as const;
    expect(parsePainelDatasets(texts[0], texts[1], answers.monthFrom)).toEqual([period, month]);
    expect(shell.callsOf("metrics_dataset").length - before).toBe(reads);
  });

  it("a failed read fails the load", async () => {
    new FakeShell().fail("metrics_dataset", "database is locked").install();
    await expect(readPainelDatasets({ period: "90d", project: null, boardId: "all", currency: "USD" }, NOW)).rejects.toBe("database is locked");
  });
});

describe("parseDataset", () => {
  it.each([
    ["null", { runs: [], sessions: [], phases: [], projects: [] }],
    ['{"runs":{},"sessions":null,"phases":"x"}', { runs: [], sessions: [], phases: [], projects: [] }],
    ['{"runs":[{"id":1}],"sessions":[],"phases":[],"projects":["/p/ação"]}', { runs: [{ id: 1 }], sessions: [], phases: [], projects: ["/p/ação"] }],
  ])("%s keeps only well-formed arrays", (text, dataset) => expect(parseDataset(text)).toEqual(dataset));

  it("an answer that is not JSON fails", () => expect(() => parseDataset('{"runs":[')).toThrow(SyntaxError));
});
