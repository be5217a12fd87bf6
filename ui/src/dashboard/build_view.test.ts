import { describe, expect, it } from "vitest";
import { at, emptyDataset, NOW, phase, run, sampleFeed, sampleInput, session } from "../test/painel_input";
import { buildPainelView } from "./build_view";
import { p95 } from "./cost_blocks";
import { phaseType } from "./phase_type";
import { DEFAULT_SLOS, readSlos } from "./prefs";
import type { BoardFeed, BoardMove, Kpi, KpiId, PainelInput, PainelView } from "./types";

const kpi = (view: PainelView, id: KpiId): Kpi => view.kpis.find((k) => k.id === id)!;
const move = (cardId: string, toListId: string, date: number): BoardMove => ({ cardId, cardName: cardId, fromListId: null, toListId, date, memberName: null });
const feedOf = (moves: BoardMove[], extra: Partial<BoardFeed> = {}): BoardFeed => ({
  boardId: "b",
  doneListId: "done",
  inProgressListId: "doing",
  flow: null,
  moves: { moves, cards: [], lists: [] },
  ...extra,
});
const withFeeds = (boards: BoardFeed[], overrides: Partial<PainelInput> = {}) => buildPainelView(sampleInput({ boards, trelloConnected: true, ...overrides }));

describe("deliveries and lead time", () => {
  it("a card counts once, at its first arrival inside the window, and only on the first board that has it", () => {
    const inWindow = at(2026, 3, 16, 10);
    const view = withFeeds([
      feedOf([move("a", "doing", at(2026, 3, 15)), move("a", "done", inWindow), move("a", "doing", inWindow + 60), move("a", "done", inWindow + 3600)]),
      feedOf([move("b", "done", at(2026, 3, 1)), move("b", "doing", at(2026, 3, 13)), move("b", "done", at(2026, 3, 14))]),
      feedOf([move("a", "done", at(2026, 3, 17))], { boardId: "other" }),
    ]);
    expect(kpi(view, "deliveries").value).toEqual({ ok: true, value: 2 });
    expect(kpi(view, "deliveries").variation).toEqual({ kind: "no_base" });
    const days = [at(2026, 3, 16, 10) - at(2026, 3, 15), at(2026, 3, 14) - at(2026, 3, 13)].map((s) => s / 86400);
    const lead = kpi(view, "leadTime").value;
    expect(lead.ok && lead.value).toBeCloseTo((days[0] + days[1]) / 2, 9);
  });

  it.each<[string, Partial<PainelInput>, BoardFeed[], string]>([
    ["not connected", { trelloConnected: false }, [feedOf([])], "trello_not_connected"],
    ["no board", {}, [], "no_board"],
    ["a failed read", {}, [feedOf([]), { ...feedOf([]), moves: null }], "trello_error"],
    ["no delivered list", {}, [feedOf([], { doneListId: null })], "no_done_list"],
  ])("feed status: %s", (_name, overrides, boards, reason) => {
    const view = withFeeds(boards, overrides);
    for (const id of ["deliveries", "leadTime", "costPerDelivery"] as const) expect(kpi(view, id).value).toEqual({ ok: false, reason });
    expect(view.deliveriesByWeek.data).toEqual({ ok: false, reason });
    expect(kpi(view, "totalCost").value.ok).toBe(true);
  });

  it("lead time needs an in-progress list and a sample", () => {
    expect(kpi(withFeeds([feedOf([move("a", "done", at(2026, 3, 16))], { inProgressListId: null })]), "leadTime").value).toEqual({ ok: false, reason: "no_in_progress_list" });
    expect(kpi(withFeeds([feedOf([move("a", "done", at(2026, 3, 16))])]), "leadTime").value).toEqual({ ok: false, reason: "no_data" });
  });

  it("zero deliveries with some cost: cost per delivery has no data; the engine filter marks the Trello figures", () => {
    const view = withFeeds([feedOf([])], { filters: { period: "7d", project: null, boardId: "all", currency: "USD", engine: "codex" } });
    expect(kpi(view, "costPerDelivery").value).toEqual({ ok: false, reason: "no_data" });
    expect(kpi(view, "deliveries").note).toBe("not_filtered_by_engine");
    expect(kpi(view, "leadTime").note).toBe("not_filtered_by_engine");
    expect(kpi(view, "firstTrySuccess").note).toBeNull();
  });
});

describe("indicators", () => {
  const view = buildPainelView(sampleInput());

  it("first-try success over the phases that ended, with points against the previous window", () => {
    expect(kpi(view, "firstTrySuccess").value).toEqual({ ok: true, value: (1 / 3) * 100 });
    expect(kpi(view, "firstTrySuccess").variation).toEqual({ kind: "points", delta: (1 / 3) * 100 - 100 });
    expect(kpi(view, "firstTrySuccess").goal).toEqual({ status: "outside", target: 80, direction: "atLeast" });
  });

  it("total cost counts runs and costed sessions, with the percent against the previous window", () => {
    expect(kpi(view, "totalCost").value).toEqual({ ok: true, value: 4.5 });
    expect(kpi(view, "totalCost").variation).toEqual({ kind: "percent", delta: 12.5 });
    expect(kpi(view, "totalCost").goal.status).toBe("none");
  });

  it("in reais without a rate the money figures are unavailable; back in dollars they return", () => {
    const brl = buildPainelView(sampleInput({ filters: { period: "7d", project: null, boardId: "all", currency: "BRL" } }));
    for (const id of ["totalCost", "budget"] as const) expect(kpi(brl, id).value).toEqual({ ok: false, reason: "no_fx_rate" });
    expect(kpi(brl, "budget").goal).toEqual({ status: "unavailable", target: null, direction: "atMost" });
    expect(brl.costPerDay).toEqual({ ok: false, reason: "no_fx_rate" });
    const withRate = buildPainelView(sampleInput({ filters: { period: "7d", project: null, boardId: "all", currency: "BRL" }, prefs: { ...sampleInput().prefs, fxRate: 5 } }));
    expect(kpi(withRate, "totalCost").value).toEqual({ ok: true, value: 22.5 });
  });

  it("budget: month spending, projection against the budget, running total", () => {
    const budget = view.budget.data;
    expect(budget.ok && budget.value).toMatchObject({ spent: 8.5, daysElapsed: 18, daysInMonth: 31, alert: false, previousSpent: 0, variationPct: null });
    expect(budget.ok && budget.value.projection).toBeCloseTo((8.5 / 18) * 31);
    expect(kpi(view, "budget").note).toBe("ignores_filters");
    expect(kpi(view, "budget").sparkline).toHaveLength(18);
    const none = buildPainelView(sampleInput({ prefs: { ...sampleInput().prefs, budget: null } }));
    expect(kpi(none, "budget").value).toEqual({ ok: false, reason: "no_budget" });
    expect(kpi(none, "budget").goal.status).toBe("none");
  });

  it("an invalid goal falls back to every default", () => {
    for (const bad of [0, 101]) expect(readSlos({ ...DEFAULT_SLOS, firstTrySuccessPct: bad, leadTimeDays: 9 })).toEqual(DEFAULT_SLOS);
    expect(readSlos({ ...DEFAULT_SLOS, leadTimeDays: 9 }).leadTimeDays).toBe(9);
  });

  it("sparklines: null for empty buckets of a median, absent without data", () => {
    expect(kpi(view, "deliveries").sparkline).toBeNull();
    const spark = kpi(view, "firstTrySuccess").sparkline!;
    expect(spark).toHaveLength(7);
    expect(spark.filter((v) => v !== null)).toEqual([50, 0]);
  });
});

describe("blocks", () => {
  const full = withFeeds([sampleFeed()]);

  it("deliveries by week: Monday weeks and the legend with the no-label entry last", () => {
    const data = full.deliveriesByWeek.data;
    expect(data.ok && data.value.legend.map((e) => [e.key, e.count])).toEqual([
      ["l1", 1],
      ["__sem_etiqueta__", 1],
    ]);
    expect(data.ok && data.value.weeks.map((w) => w.total)).toEqual([1, 1]);
  });

  it("legend: label L twice before no label once", () => {
    const feed = feedOf([move("x", "done", at(2026, 3, 16)), move("y", "done", at(2026, 3, 16)), move("z", "done", at(2026, 3, 17))]);
    feed.moves!.cards = [
      { cardId: "x", name: "x", labels: [{ id: "L", name: "L", color: "red" }] },
      { cardId: "z", name: "z", labels: [{ id: "L", name: "L", color: "red" }] },
    ];
    const data = withFeeds([feed]).deliveriesByWeek.data;
    expect(data.ok && data.value.legend.map((e) => [e.label, e.count])).toEqual([
      ["L", 2],
      [null, 1],
    ]);
  });

  it("time spent: stage shares of the median, machine lists from started rules", () => {
    const data = full.timeSpent.data;
    expect(data.ok && data.value.stages.map((s) => [s.name, s.hours, s.kind])).toEqual([
      ["Em andamento", 15, "machine"],
      ["Revisão", 9, "human"],
    ]);
    expect(data.ok && data.value.humanPct).toBeCloseTo(37.5);
  });

  it("time spent: the rounding remainder goes to the first largest stage; all-zero samples have no data", () => {
    const hour = 3600;
    const start = at(2026, 3, 16, 8);
    const third = (3.7 * hour) / 3;
    const three = [move("a", "doing", start), move("a", "s2", start + third), move("a", "s3", start + 2 * third), move("a", "done", start + 3 * third)];
    const data = withFeeds([feedOf(three)]).timeSpent.data;
    expect(data.ok && data.value.stages.map((s) => s.hours)).toEqual([1.3, 1.2, 1.2]);
    const zero = withFeeds([feedOf([move("a", "doing", start), move("a", "done", start)])]);
    expect(kpi(zero, "leadTime").value).toEqual({ ok: true, value: 0 });
    expect(zero.timeSpent.data).toEqual({ ok: false, reason: "no_data" });
  });

  it.each([
    [7, 1],
    [8, 0],
  ])("publish failure: leaving the delivered list %i days later counts %i", (days, failures) => {
    const delivered = at(2026, 3, 12, 9);
    const view = withFeeds([feedOf([move("a", "done", delivered), move("a", "doing", delivered + days * 86400)])], {
      now: new Date(2026, 2, 25, 12),
      filters: { period: "30d", project: null, boardId: "all", currency: "USD" },
    });
    expect(view.quality.publishFailure).toMatchObject({ ok: true, value: { failures } });
    expect(view.quality.recovery).toEqual({ ok: true, value: failures ? { kind: "open", open: 1 } : { kind: "no_incidents" } });
  });

  it("cost per day keys by model, else engine; the engines table sorts by cost and counts done phases", () => {
    const cost = full.costPerDay;
    expect(cost.ok && cost.value.series).toEqual([
      { key: "opus", amount: 2.5 },
      { key: "codex", amount: 1.5 },
      { key: "claude", amount: 0.5 },
    ]);
    const engines = full.engines.ok ? full.engines.value : [];
    expect(engines.map((r) => [r.model, r.engine, r.mainUse, r.executions, r.donePhases, r.success.pct])).toEqual([
      ["opus", "claude", "run", 1, 2, 100],
      ["codex", "codex", "run", 1, 0, 0],
      ["claude", "claude", "planning", 1, 0, null],
    ]);
    expect(engines[2].tokens).toEqual({ input: 10, output: 5, cache: 0 });
    expect(engines[2].costPerDonePhase).toEqual({ ok: false, reason: "no_data" });
  });

  it("a session without cost gives executions and tokens but no cost", () => {
    const input = sampleInput({ dataset: { ...emptyDataset(), sessions: [session({ id: 9, startedAt: at(2026, 3, 17), tokens: { output_tokens: 7 } })] } });
    const view = buildPainelView(input);
    expect(view.costPerDay).toEqual({ ok: false, reason: "no_data" });
    expect(view.engines.ok && view.engines.value[0]).toMatchObject({ executions: 1, costUsd: 0, tokens: { input: 0, output: 7, cache: 0 } });
  });

  it("top cards: the name from a board, else the id's first 8 characters", () => {
    const input = sampleInput({ dataset: { ...emptyDataset(), runs: [run({ id: 1, startedAt: at(2026, 3, 16), cardId: "0123456789abcdef", costUsd: 3 }), run({ id: 2, startedAt: at(2026, 3, 16), cardId: "c1" })], phases: [phase({ runRowId: 1, num: 1, attempt: 3 })] } });
    const cards = buildPainelView({ ...input, boards: [sampleFeed()], trelloConnected: true }).topCards;
    expect(cards.ok && cards.value.map((c) => [c.name, c.named, c.retries])).toEqual([
      ["01234567", false, 2],
      ["Login (v2)", true, 0],
    ]);
  });

  it("activity: newest first, at most five, same date in the table's order", () => {
    const activity = full.activity;
    expect(activity.ok && activity.value.map((e) => e.kind)).toEqual(["spec_generated", "publish", "phase_repeated", "phase_done", "publish"]);
  });

  it.each([
    [[5, 1, 4, 2, 3], 5],
    [[7], 7],
    [Array.from({ length: 20 }, (_, i) => i + 1), 19],
  ])("p95 of %j is %i", (values, expected) => expect(p95(values)).toBe(expected));

  it.each([
    ["Testes de integração", "tests"],
    ["Plano da spec", "planning"],
    ["IPC do core", "integration"],
    ["Integracao", "integration"],
    ["  ", "other"],
    ["Tela de login", "code"],
  ])("phase type of %j is %s", (title, type) => expect(phaseType(title)).toBe(type));
});

it("the window follows the period and keeps the project list", () => {
  const view = buildPainelView(sampleInput({ filters: { period: "month", project: null, boardId: "all", currency: "USD" } }));
  expect(new Date(view.window.from * 1000)).toEqual(new Date(2026, 2, 1));
  expect(view.projects).toEqual(["/p/app"]);
  expect(NOW.getDay()).toBe(3);
});

it("phases out of run order give the same view as ordered ones", () => {
  const input = sampleInput({ boards: [sampleFeed()], trelloConnected: true });
  const shuffled = { ...input, dataset: { ...input.dataset, phases: [...input.dataset.phases].reverse() } };
  const strip = (view: PainelView) => JSON.parse(JSON.stringify(view));
  const ordered = strip(buildPainelView(input));
  const reversed = strip(buildPainelView(shuffled));
  expect(reversed.engines).toEqual(ordered.engines);
  expect(reversed.kpis).toEqual(ordered.kpis);
  expect(reversed.quality.retries).toEqual(ordered.quality.retries);
  expect(reversed.activity).toEqual(ordered.activity);
});
