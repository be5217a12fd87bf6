import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { rovingTarget } from "../base/controls/roving";
import { FakeShell } from "../test/fake_shell";
import { emptyDataset } from "../test/painel_input";
import { PainelScreen, refreshesPainel } from "./PainelScreen";
import { clearMovesCache } from "./trello_feeds";

it.each([
  ["ArrowRight", 0, [true, false, true], 2],
  ["ArrowLeft", 0, [true, false, true], 2],
  ["ArrowDown", 2, [true, true, true], 0],
  ["Home", 2, [false, true, true], 1],
  ["End", 0, [true, true, false], 1],
  ["Enter", 0, [true, true], null],
])("%s from %i over %j moves to %s", (key, from, enabled, to) => expect(rovingTarget(key, from, enabled)).toBe(to));

it.each([
  ["painel.fxRate", true],
  ["trello.flow:b1", true],
  ["trello.board:/p", true],
  ["painel.other", false],
  ["ui.profile", false],
])("a change of %s refreshes the dashboard: %s", (key, refreshes) => expect(refreshesPainel(key)).toBe(refreshes));

describe("dashboard screen", () => {
  let shell: FakeShell;
  beforeEach(() => {
    uiStore.reset();
    clearMovesCache();
    uiStore.setState({ screen: "painel" });
    shell = new FakeShell().answer("metrics_dataset", { ...emptyDataset(), projects: [] }).answer("history_list", { runs: [], sessions: [] }).install();
  });

  it("opens on the overview; the tabs move with the arrows and show the histories", async () => {
    render(<PainelScreen />);
    await screen.findByTestId("painel-overview");
    await waitFor(() => expect(uiStore.getState().painel.view).not.toBeNull());
    const overview = screen.getByRole("tab", { name: "Visão geral" });
    act(() => void fireEvent.keyDown(overview, { key: "ArrowRight" }));
    expect(uiStore.getState().ui.painelTab).toBe("runs");
    expect(document.activeElement).toBe(screen.getByRole("tab", { name: "Construções" }));
    expect(screen.queryByTestId("painel-overview")).toBeNull();
    expect(screen.getByRole("tabpanel", { name: "Construções" })).toBeTruthy();
  });

  it("recording history while the overview shows reloads it silently", async () => {
    render(<PainelScreen />);
    await waitFor(() => expect(uiStore.getState().painel.view).not.toBeNull());
    const reads = shell.callsOf("metrics_dataset").length;
    act(() => uiStore.setSlice("history", (history) => ({ version: history.version + 1 })));
    expect(uiStore.getState().painel.loading).toBe(false);
    // A load sends all its reads at once (one or two, by period and date).
    await waitFor(() => expect(shell.callsOf("metrics_dataset").length).toBeGreaterThan(reads));
    const reloaded = shell.callsOf("metrics_dataset").length;
    act(() => uiStore.setSlice("ui", { painelTab: "runs" }));
    act(() => uiStore.setSlice("history", (history) => ({ version: history.version + 1 })));
    expect(shell.callsOf("metrics_dataset").length).toBe(reloaded);
  });
});
