import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell } from "../test/fake_shell";
import { emptyDataset, run, session } from "../test/painel_input";
import { sparklinePath } from "./charts/sparkline_path";
import { segmentWidths } from "./charts/HorizontalBar";
import { StackedBars } from "./charts/StackedBars";
import { engineChoice } from "./PainelFilterBar";
import { PainelOverview } from "./PainelOverview";
import { loadPainel } from "./painel_actions";
import { clearMovesCache } from "./trello_feeds";

describe("charts", () => {
  it.each([
    ["a gap leaves the first point alone", [3, null, 5, 6], "M0.00,22.00 M66.67,8.67 L100.00,2.00"],
    ["equal values are a flat line at mid-height", [4, 4, 4], "M0.00,12.00 L50.00,12.00 L100.00,12.00"],
    ["one finite value draws nothing", [null, 2], null],
    ["one point draws nothing", [2], null],
  ])("sparkline: %s", (_name, points, path) => expect(sparklinePath(points)).toBe(path));

  it.each([
    ["scaled to the total", [1, 3], undefined, [25, 75]],
    ["scaled to a larger maximum", [1, 3], 8, [12.5, 37.5]],
    ["the total wins over a smaller maximum", [4, 4], 4, [50, 50]],
    ["negatives count as zero", [-2, 2], undefined, [0, 100]],
    ["nothing to scale", [0, 0], undefined, [0, 0]],
  ])("horizontal bar: %s", (_name, values, max, widths) => expect(segmentWidths(values, max)).toEqual(widths));

  it("stacked bars scale to the budget when it is the largest value and place its line", () => {
    render(<StackedBars label="Custo" groups={[{ key: "d1", title: "d1", segments: [{ key: "a", value: 2, color: "red", title: "a" }] }]} budget={{ value: 4, label: "Orçamento diário" }} />);
    expect(screen.getByTestId("chart-segment").getAttribute("height")).toBe("50");
    expect(screen.getByTestId("chart-budget-line").getAttribute("y1")).toBe("0");
    expect(screen.getByRole("img").getAttribute("aria-label")).toBe("Custo: barras empilhadas");
  });
});

it.each([
  ["engine:codex", { engine: "codex", model: "" }],
  ["model:opus", { engine: "", model: "opus" }],
  ["", { engine: "", model: "" }],
])("choosing %j keeps the engine or the model, never both", (value, filters) => expect(engineChoice(value)).toEqual(filters));

describe("overview", () => {
  const now = Math.floor(Date.now() / 1000);
  beforeEach(() => {
    uiStore.reset();
    clearMovesCache();
  });

  it("while the Trello feeds wait, their cards and blocks are skeletons and the others show", async () => {
    const shell = new FakeShell()
      .answer("metrics_dataset", { ...emptyDataset(), runs: [run({ id: 1, startedAt: now - 60, model: "opus" })], sessions: [session({ id: 1, startedAt: now - 30 })], projects: ["/p"] })
      .answer("trello_status", { connected: true })
      .respond("prefs_get", ({ key }) => (key === "trello.board:/p" ? { boardId: "b1" } : null))
      .install();
    const moves = shell.defer("trello_board_moves");
    render(<PainelOverview />);
    expect(screen.getAllByTestId("kpi-skeleton")).toHaveLength(6);
    const loading = loadPainel({ refreshTrello: true });
    await screen.findAllByTestId("kpi-card");
    expect(screen.getAllByTestId("kpi-skeleton").map((card) => card.dataset.kpi)).toEqual(["deliveries", "leadTime", "costPerDelivery"]);
    expect(screen.getAllByTestId("kpi-card").map((card) => card.dataset.kpi)).toEqual(["firstTrySuccess", "totalCost", "budget"]);
    expect(screen.getAllByTestId("block-skeleton")).toHaveLength(5);
    expect(screen.getAllByTestId("engine-row").map((row) => row.textContent)).toEqual([expect.stringContaining("opus"), expect.stringContaining("claude")]);
    expect((screen.getByTestId("painel-export") as HTMLButtonElement).disabled).toBe(true);
    await act(async () => {
      moves[0].resolve({ moves: [], cards: [], lists: [] });
      await loading;
    });
    expect(screen.queryAllByTestId("kpi-skeleton")).toHaveLength(0);
    expect(screen.queryAllByTestId("block-skeleton")).toHaveLength(0);
    expect(within(screen.getByTestId("painel-updated")).getByText(/Trello atualizado agora/)).toBeTruthy();
    expect((screen.getByTestId("painel-export") as HTMLButtonElement).disabled).toBe(false);
  });

  it("the engine filter offers engines and models; choosing a model drops the engine", async () => {
    const shell = new FakeShell()
      .answer("metrics_dataset", { ...emptyDataset(), runs: [run({ id: 1, startedAt: now - 60, model: "opus" }), run({ id: 2, startedAt: now - 60, engine: "codex" })], projects: ["/p"] })
      .install();
    render(<PainelOverview />);
    await act(() => loadPainel({}));
    const select = screen.getByLabelText("Engine ou modelo") as HTMLSelectElement;
    expect([...select.options].map((o) => o.text)).toEqual(["Todos", "Engine claude", "Engine codex", "Modelo opus"]);
    await act(async () => void fireEvent.change(select, { target: { value: "engine:codex" } }));
    expect(uiStore.getState().painel.filters).toMatchObject({ engine: "codex" });
    await act(async () => void fireEvent.change(select, { target: { value: "model:opus" } }));
    expect(uiStore.getState().painel.filters).toMatchObject({ model: "opus" });
    expect(uiStore.getState().painel.filters).not.toHaveProperty("engine");
    const query = (shell.callsOf("metrics_dataset").at(-2)!.args as { query: Record<string, unknown> }).query;
    expect(query).toMatchObject({ model: "opus" });
    expect(query).not.toHaveProperty("engine");
  });
});
