import { describe, expect, it } from "vitest";
import type { RunSlice } from "../../base/store_state";
import { initialStoreState } from "../initial_state";
import { formatElapsed } from "../../base/format";
import { runProgress } from "./run_progress";
import { pathName } from "./path_name";

function run(meta: Record<string, unknown> | null, extra: Partial<RunSlice> = {}): RunSlice {
  return { ...initialStoreState().run, active: true, state: meta ? { run: { meta } } : null, ...extra };
}

const NOW = 1_700_000_100_000;

describe("runProgress", () => {
  it.each<[string, RunSlice, object]>([
    ["no active run", { ...initialStoreState().run }, { kind: "inactive" }],
    ["a waiting status", run({ status: "waiting" }), { kind: "waiting" }],
    ["trimmed digits count", run({ phase_cur: "3 ", phase_total: " 5", cycle: "1", cycle_max: "4" }), { kind: "active", phase: 3, phaseTotal: 5, cycle: 1, cycleMax: 4 }],
    ["3a is no number", run({ phase_cur: "3a" }), { phase: null }],
    ["a missing cycle_max", run({ cycle: "2" }), { cycle: 2, cycleMax: null }],
    ["started in seconds gives the elapsed time", run({ started: "1700000000" }), { elapsedSeconds: 100 }],
    ["without started the start event's date counts", run({}, { started: { startedAt: new Date(NOW - 65_000).toISOString() } }), { elapsedSeconds: 65 }],
    ["neither gives no elapsed time", run({}), { elapsedSeconds: null }],
    ["a start in the future gives 0", run({ started: "1700000200" }), { elapsedSeconds: 0 }],
  ])("%s", (_name, slice, expected) => expect(runProgress(slice, NOW)).toMatchObject(expected));

  it("the status bar passes no time and gets no elapsed time", () => {
    expect(runProgress(run({ started: "1700000000" }), 0).elapsedSeconds).toBeNull();
  });
});

describe("formatElapsed and pathName", () => {
  it.each([
    [65, "01:05"],
    [425, "07:05"],
    [3725, "1:02:05"],
    [3729, "1:02:09"],
    [0, "00:00"],
  ])("%i s reads %s", (seconds, text) => expect(formatElapsed(seconds)).toBe(text));

  it.each([
    ["/home/ana/app", "app"],
    ["/home/ana/app/", "app"],
    ["C:\\projetos\\loja", "loja"],
    ["/", "/"],
  ])("%s is named %s", (path, name) => expect(pathName(path)).toBe(name));
});
