import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell } from "../test/fake_shell";
import { at, emptyDataset, run, sampleFeed } from "../test/painel_input";
import { changePainelCurrency, changePainelFilters, exportFailureText, exportPainelPdf, loadPainel, openPainel } from "./painel_actions";
import { clearMovesCache } from "./trello_feeds";
import type { MetricsDataset } from "./types";

const now = Math.floor(Date.now() / 1000);
const dataset = (projects: string[], cost = 2): MetricsDataset => ({ ...emptyDataset(), runs: [run({ id: 1, startedAt: now - 60, costUsd: cost })], projects });
const kpiValue = (id: string) => uiStore.getState().painel.view?.kpis.find((k) => k.id === id)?.value;

beforeEach(() => {
  uiStore.reset();
  clearMovesCache();
  uiStore.setSlice("painel", { filters: { period: "7d", project: null, boardId: "all", currency: "USD" } });
});

describe("loading", () => {
  it("answers of an older load are dropped when a newer one started", async () => {
    const shell = new FakeShell().install();
    const reads = shell.defer("metrics_dataset");
    const older = loadPainel({});
    const newer = loadPainel({});
    reads[2].resolve(dataset(["/new"]));
    reads[3].resolve(dataset(["/new"]));
    await newer;
    reads[0].resolve(dataset(["/old"]));
    reads[1].resolve(dataset(["/old"]));
    await older;
    expect(uiStore.getState().painel.projects).toEqual(["/new"]);
    expect(uiStore.getState().painel.view?.projects).toEqual(["/new"]);
  });

  it("reads the period dataset from the previous window's start with only the set filters, and the month for all projects", async () => {
    const shell = new FakeShell().answer("metrics_dataset", dataset(["/p"])).install();
    await changePainelFilters({ project: "/p", model: "opus" });
    const [period, month] = shell.callsOf("metrics_dataset").map((call) => (call.args as { query: Record<string, unknown> }).query);
    expect(Object.keys(period).sort()).toEqual(["from", "model", "project", "to"]);
    expect(period.project).toBe("/p");
    expect(month.project).toBeNull();
    expect(period.to).toBe(month.to);
    expect((period.to as number) - (period.from as number) + 1).toBe(14 * 86400);
    await changePainelFilters({ model: "" });
    expect(uiStore.getState().painel.filters).not.toHaveProperty("model");
  });

  it("a failed read keeps the previous view and shows the error", async () => {
    const shell = new FakeShell().answer("metrics_dataset", dataset(["/p"])).install();
    await loadPainel({});
    const view = uiStore.getState().painel.view;
    shell.fail("metrics_dataset", "database is locked");
    await loadPainel({});
    expect(uiStore.getState().painel).toMatchObject({ view, loading: false, error: "Não foi possível carregar os dados do Painel: database is locked" });
  });

  it("reais without a rate rebuild the view without any read; dollars come back the same way", async () => {
    const shell = new FakeShell().answer("metrics_dataset", dataset(["/p"])).install();
    await loadPainel({});
    const reads = shell.callsOf("metrics_dataset").length;
    await changePainelCurrency("BRL");
    expect(kpiValue("totalCost")).toEqual({ ok: false, reason: "no_fx_rate" });
    await changePainelCurrency("USD");
    expect(kpiValue("totalCost")).toEqual({ ok: true, value: 2 });
    expect(shell.callsOf("metrics_dataset")).toHaveLength(reads);
  });

  it("a currency chosen while a load reads is the currency of that load's view", async () => {
    const shell = new FakeShell().answer("metrics_dataset", dataset(["/p"])).install();
    await loadPainel({});
    const reads = shell.defer("metrics_dataset");
    const loading = loadPainel({});
    await changePainelCurrency("BRL");
    expect(uiStore.getState().painel.view?.currency).toBe("BRL");
    for (const read of reads) read.resolve(dataset(["/p"], 3));
    await loading;
    expect(uiStore.getState().painel.view).toMatchObject({ currency: "BRL", kpis: expect.arrayContaining([expect.objectContaining({ id: "totalCost", value: { ok: false, reason: "no_fx_rate" } })]) });
  });
});

describe("Trello feeds", () => {
  function connectedShell(): FakeShell {
    const feed = sampleFeed();
    return new FakeShell()
      .answer("metrics_dataset", { ...dataset(["/p"]), runs: [run({ id: 1, startedAt: at(2026, 3, 16) })] })
      .answer("trello_status", { connected: true })
      .answer("trello_boards", [{ id: "b1", name: "Produto" }])
      .respond("prefs_get", ({ key }) => ({ "trello.board:/p": { boardId: "b1" }, "trello.doneList:b1": { listId: "done" }, "trello.inProgressList:b1": { listId: "doing" } })[key as string] ?? null)
      .answer("trello_board_moves", feed.moves)
      .install();
  }

  it("opening reads the moves once; a load without a refresh uses the cached moves", async () => {
    const shell = connectedShell();
    uiStore.setSlice("project", { current: { path: "/p", hasGit: true } });
    await openPainel();
    const painel = uiStore.getState().painel;
    expect(painel.filters.project).toBe("/p");
    expect(painel.boards).toEqual([{ id: "b1", name: "Produto" }]);
    expect(painel.trelloReadAt).not.toBeNull();
    expect(painel.trelloLoading).toBe(false);
    expect(shell.callsOf("trello_board_moves")).toHaveLength(1);
    await loadPainel({});
    expect(shell.callsOf("trello_board_moves")).toHaveLength(1);
    await changePainelFilters({ period: "30d" });
    expect(shell.callsOf("trello_board_moves")).toHaveLength(2);
  });

  it.each([
    ["known to the Trello views are taken from them", [{ id: "b1", name: "Produto (quadros lidos)", url: "" }], "Produto (quadros lidos)", 0],
    ["not known to the Trello views are read", [{ id: "b9", name: "Outro", url: "" }], "Produto", 1],
  ])("board names %s", async (_case, known, name, reads) => {
    const shell = connectedShell();
    uiStore.setSlice("trello", { boards: known });
    uiStore.setSlice("project", { current: { path: "/p", hasGit: true } });
    await openPainel();
    expect(uiStore.getState().painel.boards).toEqual([{ id: "b1", name }]);
    expect(shell.callsOf("trello_boards")).toHaveLength(reads);
  });

  it("a disconnection while reading moves turns the Trello figures to not connected", async () => {
    connectedShell().fail("trello_board_moves", "invalid_token: o token expirou");
    await loadPainel({ refreshTrello: true });
    expect(kpiValue("deliveries")).toEqual({ ok: false, reason: "trello_not_connected" });
    expect(uiStore.getState().painel.trelloReadAt).toBeNull();
  });

  it("another failure of a board's read is a Trello error", async () => {
    connectedShell().fail("trello_board_moves", "network: sem conexão");
    await loadPainel({ refreshTrello: true });
    expect(kpiValue("deliveries")).toEqual({ ok: false, reason: "trello_error" });
  });
});

describe("export", () => {
  const decode = (text: string) => new TextDecoder().decode(Uint8Array.from(atob(text.replace(/-/g, "+").replace(/_/g, "/")), (c) => c.charCodeAt(0)));

  it("sends the report with the suggested name and reports where it was saved", async () => {
    const shell = new FakeShell().answer("metrics_dataset", dataset(["/p"])).answer("painel_export_pdf", { saved: true, path: "/tmp/painel.pdf" }).install();
    await loadPainel({});
    await exportPainelPdf();
    const [call] = shell.callsOf("painel_export_pdf");
    expect(call.kind).toBe("raw");
    const d = new Date();
    const date = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    expect(decode(call.headers!["x-korvane-suggested-name"])).toBe(`painel-7d-${date}.pdf`);
    expect(call.headers!["x-korvane-suggested-name"]).not.toMatch(/[=+/]/);
    expect(new TextDecoder("latin1").decode((call.args as Uint8Array).slice(0, 5))).toBe("%PDF-");
    expect(uiStore.getState().painel.exportStatus).toEqual({ state: "saved", message: "PDF do Painel salvo em /tmp/painel.pdf." });
  });

  it.each([
    [{ saved: false, path: null }, { state: "cancelled", message: "Exportação cancelada." }],
    [{ saved: true, path: "" }, { state: "saved", message: "PDF do Painel salvo." }],
  ])("answer %j", async (answer, status) => {
    new FakeShell().answer("metrics_dataset", dataset([])).answer("painel_export_pdf", answer).install();
    await loadPainel({});
    await exportPainelPdf();
    expect(uiStore.getState().painel.exportStatus).toEqual(status);
  });

  it("does nothing without a view or while loading", async () => {
    const shell = new FakeShell().install();
    await exportPainelPdf();
    uiStore.setSlice("painel", { view: {} as never, loading: true });
    await exportPainelPdf();
    expect(shell.callsOf("painel_export_pdf")).toHaveLength(0);
  });

  it.each([
    ["invalid_pdf: o PDF passa de 20 MiB", "Não foi possível exportar o PDF: o PDF gerado é inválido."],
    ["write_failed: não foi possível gravar o PDF no local escolhido", "Não foi possível exportar o PDF: não foi possível gravar o arquivo no local escolhido."],
    ["other: sem espaço ", "Não foi possível exportar o PDF: sem espaço"],
    ["sem dois pontos", "Não foi possível exportar o PDF: sem dois pontos"],
    [":começa com dois pontos", "Não foi possível exportar o PDF: :começa com dois pontos"],
  ])("failure %j", (error, text) => expect(exportFailureText(error)).toBe(text));
});
