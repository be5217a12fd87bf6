import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { uiStore } from "../../base/store";
import { RunPill } from "./RunPill";

// The clock stands still, so a run started now has run for no time at all.
const NOW_SECONDS = 1_700_000_000;

function showRun(meta: Record<string, unknown>) {
  act(() => uiStore.setSlice("run", { active: true, state: { run: { meta } }, started: null }));
}

/** Each figure's text and the room it keeps, in the pill's order. */
function figures(): Array<[string, string]> {
  return Array.from(screen.getByTestId("run-pill").querySelectorAll<HTMLElement>(".run-pill-figure"), (cell) => [cell.textContent ?? "", cell.dataset.room ?? ""]);
}

describe("the run pill", () => {
  beforeEach(() => {
    uiStore.reset();
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(NOW_SECONDS * 1000);
  });
  afterEach(() => vi.useRealTimers());

  it.each<[string, Record<string, unknown>, string]>([
    ["every figure missing", {}, "Executando · fase —/— · —"],
    ["the total missing", { phase_cur: "2", started: String(NOW_SECONDS) }, "Executando · fase 2/— · 00:00"],
    ["the phase missing", { phase_total: "5", started: String(NOW_SECONDS) }, "Executando · fase —/5 · 00:00"],
    ["the time missing", { phase_cur: "2", phase_total: "5" }, "Executando · fase 2/5 · —"],
    ["a phase that is no number", { phase_cur: "3a", phase_total: "5" }, "Executando · fase —/5 · —"],
  ])("writes an em dash for each missing figure: %s", (_name, meta, text) => {
    render(<RunPill />);
    showRun(meta);
    expect(screen.getByTestId("run-pill").textContent).toBe(text);
  });

  it("keeps each figure's room when the first figures replace the dashes", () => {
    render(<RunPill />);
    showRun({});
    const before = figures();
    expect(before).toEqual([["—", "—"], ["—", "—"], ["—", "00:00"]]);
    showRun({ phase_cur: "1", phase_total: "3", started: String(NOW_SECONDS) });
    expect(figures()).toEqual([["1", "—"], ["3", "—"], ["00:00", "00:00"]]);
  });
});
